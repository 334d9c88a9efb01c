/*
 * Finds where a point's two records start and turns their bytes into a PointEntry. Nothing here
 * reads a file: the caller fetches the bytes, then runs both decoders on one entry, each filling
 * its own fields.
 */
#include "mapdb/point_record.h"

#include "mapdb/file_real.h"

namespace mapdb {

std::uint64_t index_record_offset(std::uint64_t k) noexcept {
  return k * kIndexRecordLength;  // record k + 1
}

std::uint64_t coordinate_record_offset(MapVariant variant, std::uint64_t k) noexcept {
  // Point 1 is record 6, which starts after five whole records.
  return (k + 4) * coordinate_record_length(variant);  // record 5 + k
}

void decode_index_record(const std::uint8_t* bytes, PointEntry& point) noexcept {
  // The order here is the order of the 4-byte reals in the record.
  float* const fields[5] = {&point.first, &point.last, &point.code, &point.identifier, &point.zero};
  for (int i = 0; i < 5; ++i) *fields[i] = decode_real4(real4_at(bytes + 4 * i));
}

void decode_coordinate_record(MapVariant variant, const std::uint8_t* bytes,
                              PointEntry& point) noexcept {
  if (variant == MapVariant::Geographic) {
    point.latitude_or_x = decode_real8(real8_at(bytes));
    point.longitude_or_y = decode_real8(real8_at(bytes + 8));
  } else {
    point.latitude_or_x = decode_real4(real4_at(bytes));
    point.longitude_or_y = decode_real4(real4_at(bytes + 4));
  }
  point.has_coordinates = true;
}

}  // namespace mapdb
