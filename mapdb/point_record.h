#pragma once
// One point decoded from its two records, for readers that fetch a point by its ordinal with
// positioned reads instead of streaming the files: index record k + 1 and coordinate record
// 5 + k, decoded as the streaming reader decodes them.

#include <cstdint>

#include "mapdb/map_database_reader.h"

namespace mapdb {

// Where the records of point k start in the index and coordinate files.
std::uint64_t index_record_offset(std::uint64_t k) noexcept;
std::uint64_t coordinate_record_offset(MapVariant variant, std::uint64_t k) noexcept;

// The five fields of an index record (kIndexRecordLength bytes).
void decode_index_record(const std::uint8_t* bytes, PointEntry& point) noexcept;
// The coordinate pair of a record of the variant; marks the point as having coordinates.
void decode_coordinate_record(MapVariant variant, const std::uint8_t* bytes,
                              PointEntry& point) noexcept;

}  // namespace mapdb
