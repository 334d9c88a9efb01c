#pragma once
// The checks a data base's records must pass to be what the builders write: valid file reals,
// an index header whose counts agree, index records that name their own coordinate record,
// and files that hold every counted record. Each fault goes to the report as a finding.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "mapdb/file_real.h"
#include "mapdb/findings.h"
#include "mapdb/header_records.h"
#include "mapdb/map_database.h"
#include "mapdb/point_record.h"

namespace mapdb {

// Record counts and byte lengths that no file can reach saturate instead of wrapping.
inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return a > kMax - b ? kMax : a + b;
}
inline std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return (b != 0 && a > kMax / b) ? kMax : a * b;
}

// A whole real of zero or more as a count; beyond 2^64 it saturates, which no file can hold.
std::uint64_t whole_count(float x) noexcept;

// Why a file real is not one the format holds; empty when it is valid. An exponent byte of 0
// means zero, so every other byte must be 0 as well; 4-byte reals with exponent bytes 1 and 2
// lie below the smallest single; 8-byte reals keep three mantissa bits below the precision of
// a double, always 0.
std::string_view file_real_fault(const FileReal4& bytes) noexcept;
std::string_view file_real_fault(const FileReal8& bytes) noexcept;

// Index record 1 as read. Bytes 13 to 20 are what the writer's buffer held: they are checked as
// file reals, but their values tell a reader nothing.
struct IndexHeader {
  float point_count = 0.0f;
  float header_record_count = 0.0f;
  float last_coordinate_record = 0.0f;
};

// What the index header lets a reader rely on.
struct HeaderReading {
  IndexHeader header;
  // Whether the point count is a whole number of zero or more, so that points can be read.
  bool points_readable = false;
  std::uint64_t counted_points = 0;  // when readable; saturates beyond 2^64
  // The last coordinate record a point may name: the header's, or the one its count gives;
  // -1 when neither is known.
  float last_in_use = -1.0f;
};

// Decodes and checks index record 1 (kIndexRecordLength bytes).
HeaderReading check_index_header(const std::uint8_t* record, FindingReport& report);

// Decodes index record k + 1 of the point (its ordinal set) and checks its fields: valid file
// reals, both coordinate records its own (5 + k, within 6 to `last_in_use`), a zero field of 0.
void check_index_record(const std::uint8_t* record, float last_in_use, PointEntry& point,
                        FindingReport& report);

// Checks that both reals of a coordinate record of the variant are valid file reals: record
// 2 to 5 a corner, record 5 + k point k.
void check_coordinate_record(MapVariant variant, std::uint64_t record, const std::uint8_t* bytes,
                             FindingReport& report);

// A file that ends inside the counted records: `records_present` whole records and
// `bytes_over` bytes of the next one.
void report_missing(DatabaseFile file, std::uint64_t records_present, std::uint64_t bytes_over,
                    const HeaderReading& header, FindingReport& report);
// Whole or partial records beyond the counted ones in a file of that length.
void report_left_over(DatabaseFile file, std::uint64_t length, std::size_t record_length,
                      std::uint64_t counted_points, FindingReport& report);

}  // namespace mapdb
