#include "mapdb/point_record.h"

#include <cstring>

#include "mapdb/file_real.h"
#include "services/errors/runtime_error.h"

namespace mapdb {
namespace {

// A planar value is a 4-byte real held in a double; one that a single cannot hold is as
// much an overflow as one the file format cannot hold.
float as_real4(double x) {
  if (!is_encodable(x)) raise_runtime_error(err::kOverflow);
  return static_cast<float>(x);
}

template <std::size_t N>
void place(std::uint8_t* record, std::size_t offset, const std::array<std::uint8_t, N>& bytes) {
  std::memcpy(record + offset, bytes.data(), N);
}

}  // namespace

std::uint64_t index_record_offset(std::uint64_t k) noexcept {
  return k * kIndexRecordLength;  // record k + 1
}

std::uint64_t coordinate_record_offset(MapVariant variant, std::uint64_t k) noexcept {
  return (k + 4) * coordinate_record_length(variant);  // record 5 + k
}

void decode_index_record(const std::uint8_t* bytes, PointEntry& point) noexcept {
  float* const fields[5] = {&point.first, &point.last, &point.code, &point.identifier, &point.zero};
  for (int i = 0; i < 5; ++i) *fields[i] = decode_real4(real4_at(bytes + 4 * i));
}

void encode_coordinate_record(MapVariant variant, double latitude_or_x, double longitude_or_y,
                              std::uint8_t* bytes) {
  if (variant == MapVariant::Geographic) {
    const FileReal8 encoded_first = encode_real8(latitude_or_x);
    const FileReal8 encoded_second = encode_real8(longitude_or_y);
    place(bytes, 0, encoded_first);
    place(bytes, 8, encoded_second);
  } else {
    const FileReal4 encoded_first = encode_real4(as_real4(latitude_or_x));
    const FileReal4 encoded_second = encode_real4(as_real4(longitude_or_y));
    place(bytes, 0, encoded_first);
    place(bytes, 4, encoded_second);
  }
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
