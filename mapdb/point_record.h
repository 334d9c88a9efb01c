#pragma once
// One point as its two records hold it: index record k + 1 and coordinate record 5 + k. The
// streaming reader decodes them with these, and so do readers that fetch a point by its
// ordinal with positioned reads.

#include <cstdint>
#include <cstring>

#include "mapdb/file_real.h"
#include "mapdb/map_database.h"

namespace mapdb {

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
  double latitude_or_x = 0.0;
  double longitude_or_y = 0.0;
};

// Where the records of point k start in the index and coordinate files.
std::uint64_t index_record_offset(std::uint64_t k) noexcept;
std::uint64_t coordinate_record_offset(MapVariant variant, std::uint64_t k) noexcept;

// The five fields of an index record (kIndexRecordLength bytes).
void decode_index_record(const std::uint8_t* bytes, PointEntry& point) noexcept;
// A coordinate record of the variant into `bytes`: latitude and longitude as 8-byte reals,
// or X and Y as 4-byte ones. Raises 6 before anything is stored when a value is beyond them.
// Inline: the writer encodes one per point.
inline void encode_coordinate_record(MapVariant variant, double latitude_or_x,
                                     double longitude_or_y, std::uint8_t* bytes) {
  if (variant == MapVariant::Geographic) {
    const FileReal8 encoded_first = encode_real8(latitude_or_x);
    const FileReal8 encoded_second = encode_real8(longitude_or_y);
    std::memcpy(bytes, encoded_first.data(), 8);
    std::memcpy(bytes + 8, encoded_second.data(), 8);
  } else {
    // A planar value is a 4-byte real held in a double; one that a single cannot hold is as
    // much an overflow as one the file format cannot hold.
    if (!is_encodable(latitude_or_x) || !is_encodable(longitude_or_y)) raise_file_real_overflow();
    const FileReal4 encoded_first = encode_real4(static_cast<float>(latitude_or_x));
    const FileReal4 encoded_second = encode_real4(static_cast<float>(longitude_or_y));
    std::memcpy(bytes, encoded_first.data(), 4);
    std::memcpy(bytes + 4, encoded_second.data(), 4);
  }
}
// The coordinate pair of a record of the variant; marks the point as having coordinates.
void decode_coordinate_record(MapVariant variant, const std::uint8_t* bytes,
                              PointEntry& point) noexcept;

}  // namespace mapdb
