/*
 * Lays a title and four corners out as five equal-length records and takes them back, both ways
 * using the variant's record length as the stride.
 */
#include "mapdb/header_records.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "mapdb/point_record.h"

namespace mapdb {

void encode_title_and_corners(MapVariant variant, const std::string& title,
                              const CornerTable& corners, std::uint8_t* records) {
  const std::size_t length = coordinate_record_length(variant);
  // Encoded aside first: a corner that overflows leaves the records as they were.
  std::array<std::uint8_t, 4 * 16> corner_records{};
  // Packed at the variant's own stride, so planar corners fill the first 32 of the 64 bytes and
  // are copied below as one block.
  for (std::size_t row = 0; row < corners.size(); ++row) {
    encode_coordinate_record(variant, corners[row].first, corners[row].second,
                             corner_records.data() + row * length);
  }
  // Blanks first, as the title may be shorter: in a planar record 5 bytes leave 3 blanks, and 20
  // are cut to 8.
  std::fill(records, records + length, static_cast<std::uint8_t>(' '));
  std::memcpy(records, title.data(), std::min(title.size(), length));
  std::memcpy(records + length, corner_records.data(), corners.size() * length);
}

void decode_title_and_corners(MapVariant variant, const std::uint8_t* records, std::string& title,
                              CornerTable& corners) noexcept {
  const std::size_t length = coordinate_record_length(variant);
  // Padding blanks stay, so a short title comes back at full record length.
  title.assign(reinterpret_cast<const char*>(records), length);
  for (std::size_t row = 0; row < corners.size(); ++row) {
    PointEntry corner;
    decode_coordinate_record(variant, records + (row + 1) * length, corner);
    corners[row] = {corner.latitude_or_x, corner.longitude_or_y};
  }
}

}  // namespace mapdb
