#pragma once
// Reading a map data base back: both files streamed in blocks through the file seam, the
// variant given or told from the files, the header, title and corners decoded, then one point
// at a time. Whatever does not fit the layout the builders write is reported as a finding
// with its record number; garbage bytes never make the reader fail, only files it cannot
// open or read, and files too short to be a data base at all.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mapdb/file_real.h"
#include "mapdb/map_database.h"

namespace mapdb {

class FileSystem;

enum class DatabaseFile { Index, Coordinate };

// A problem makes a data base inconsistent; records missing, that the header counts but the
// file does not hold, are a problem that leaves the data base incomplete. Records left over
// beyond the counted ones are no fault: a data base written over an older one keeps them.
enum class FindingKind { Problem, Missing, LeftOver };

struct Finding {
  FindingKind kind;
  DatabaseFile file;
  std::uint64_t record;  // 1-based; 0 when the finding concerns the file as a whole
  std::string text;
};

// Why a data base could not be read at all.
enum class ReadFailure {
  FileError,       // a file that cannot be opened or read (the run-time error number says why)
  NotADatabase,    // too short to hold the header, title and corner records
  VariantUnknown,  // geographic or planar cannot be told from the files
};

class DatabaseReadError : public std::runtime_error {
 public:
  DatabaseReadError(ReadFailure failure, const std::string& message, int error_number = 0)
      : std::runtime_error(message), failure_(failure), error_number_(error_number) {}
  ReadFailure failure() const noexcept { return failure_; }
  int error_number() const noexcept { return error_number_; }

 private:
  ReadFailure failure_;
  int error_number_;
};

// Index record 1 as read. Bytes 13 to 20 are what the writer's buffer held: they are checked as
// file reals, but their values tell a reader nothing.
struct IndexHeader {
  float point_count = 0.0f;
  float header_record_count = 0.0f;
  float last_coordinate_record = 0.0f;
};

// An index record and the coordinate record at its point's place (record 5 + ordinal).
struct PointEntry {
  std::uint64_t ordinal = 0;  // k for the k-th point, in index record k + 1
  float first = 0.0f;
  float last = 0.0f;
  float code = 0.0f;
  float identifier = 0.0f;
  float zero = 0.0f;
  // False when the coordinate file ends before the point's record.
  bool has_coordinates = false;
  // Latitude and longitude, or X and Y (4-byte reals, held exactly).
  double a = 0.0;
  double b = 0.0;
};

// Why a file real is not one the format holds; empty when it is valid. An exponent byte of 0
// means zero, so every other byte must be 0 as well; 4-byte reals with exponent bytes 1 and 2
// lie below the smallest single; 8-byte reals keep three mantissa bits below the precision of
// a double, always 0.
std::string_view file_real_fault(const FileReal4& bytes) noexcept;
std::string_view file_real_fault(const FileReal8& bytes) noexcept;

// How a variant was settled.
enum class VariantSource { Given, Content, Lengths };

// What tells the variant of a data base whose variant is not given: the first bytes of its
// coordinate file, what the index header counts, and the coordinate file's length.
struct VariantEvidence {
  std::string_view prefix;  // the first bytes of the coordinate file, kVariantPrefix or fewer
  std::optional<std::uint64_t> counted_points;  // the header's point count, when readable
  std::optional<std::uint64_t> last_record;     // the last coordinate record in use, if known
  std::optional<std::uint64_t> length;          // the whole file's length, when measured
};
// The title, the corners and the first 64 points of a geographic data base.
inline constexpr std::size_t kVariantPrefix = 16 * (5 + 64);

// Whether the first records read in that variant look like a data base: a title record with
// no control bytes, and corner and point records whose reals are all valid file reals between
// 2^-40 and 2^40 in magnitude, or zero.
bool content_fits(MapVariant variant, const VariantEvidence& evidence);
// The variant the file length fits: exactly the last record in use in one of them, or long
// enough only in the planar one. Nullopt when the lengths do not tell.
std::optional<MapVariant> variant_from_lengths(const VariantEvidence& evidence);

class MapDatabaseReader {
 public:
  using FindingSink = std::function<void(const Finding&)>;

  // Opens both files for reading and reads the header, title and corner records; findings go
  // to the sink as they are met. Throws DatabaseReadError.
  MapDatabaseReader(FileSystem& file_system, const std::string& index_name,
                    const std::string& coordinate_name, std::optional<MapVariant> variant,
                    FindingSink sink = {});
  ~MapDatabaseReader();
  MapDatabaseReader(const MapDatabaseReader&) = delete;
  MapDatabaseReader& operator=(const MapDatabaseReader&) = delete;

  MapVariant variant() const noexcept { return variant_; }
  VariantSource variant_source() const noexcept { return variant_source_; }
  const IndexHeader& header() const noexcept { return header_; }
  // The title record as stored, one byte a character.
  const std::string& title() const noexcept { return title_; }
  const CornerTable& corners() const noexcept { return corners_; }

  // Whether the header's point count is a whole number of zero or more, so that the points
  // can be read at all.
  bool points_readable() const noexcept { return points_readable_; }
  // The next counted point; false after the last one, or where the index file ends early.
  bool next_point(PointEntry& point);
  // Reads the rest of both files: their lengths, the records missing and those left over.
  void finish();
  std::uint64_t index_length() const noexcept { return index_length_; }
  std::uint64_t coordinate_length() const noexcept { return coordinate_length_; }

  // Whether every counted point so far had both its records.
  bool complete() const noexcept { return !index_short_ && !coordinates_short_; }
  std::uint64_t problem_count() const noexcept { return problems_; }

 private:
  class BlockFile;

  void report(FindingKind kind, DatabaseFile file, std::uint64_t record, std::string text);
  void problem(DatabaseFile file, std::uint64_t record, std::string text) {
    report(FindingKind::Problem, file, record, std::move(text));
  }
  void read_header();
  void settle_variant(std::optional<MapVariant> variant);
  void read_title_and_corners();
  // The coordinate file holds `length` bytes, fewer than the `wanted` of its header records.
  [[noreturn]] void not_a_database(std::size_t length, std::size_t wanted) const;
  // valid: which of the five fields are valid file reals.
  void check_index_record(const PointEntry& point, const bool valid[5]);
  void check_coordinates(std::uint64_t record, const std::uint8_t* bytes, const std::string& what);
  void report_missing(DatabaseFile file, std::uint64_t records_present, std::uint64_t bytes_over);
  void report_left_over(DatabaseFile file, std::uint64_t length, std::size_t record_length);

  FileSystem& file_system_;
  std::string index_name_;
  std::string coordinate_name_;
  FindingSink sink_;
  std::unique_ptr<BlockFile> index_;
  std::unique_ptr<BlockFile> coordinates_;

  MapVariant variant_ = MapVariant::Geographic;
  VariantSource variant_source_ = VariantSource::Given;
  IndexHeader header_;
  std::string title_;
  CornerTable corners_{};

  bool points_readable_ = false;
  std::uint64_t counted_points_ = 0;  // the header's point count, when readable
  float last_in_use_ = -1.0f;         // the last coordinate record a point may name, if known
  std::uint64_t points_read_ = 0;
  bool index_short_ = false;
  bool coordinates_short_ = false;
  bool finished_ = false;
  std::uint64_t index_length_ = 0;
  std::uint64_t coordinate_length_ = 0;
  std::uint64_t problems_ = 0;
};

}  // namespace mapdb
