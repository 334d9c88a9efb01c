#include "mapdb/coordinates.h"

#include "mapdb/real_text.h"

namespace mapdb {

const char* variant_name(MapVariant variant) noexcept {
  return variant == MapVariant::Geographic ? "geographic" : "planar";
}

const char* first_coordinate_name(MapVariant variant) noexcept {
  return variant == MapVariant::Geographic ? "latitude" : "x";
}

const char* second_coordinate_name(MapVariant variant) noexcept {
  return variant == MapVariant::Geographic ? "longitude" : "y";
}

void append_coordinate(std::string& out, MapVariant variant, double coordinate) {
  if (variant == MapVariant::Geographic) {
    append_real(out, coordinate);
  } else {
    append_real(out, static_cast<float>(coordinate));  // held exactly: it was read as a single
  }
}

double drawing_x(MapVariant variant, double first, double second) noexcept {
  return variant == MapVariant::Geographic ? second : first;
}

double drawing_y(MapVariant variant, double first, double second) noexcept {
  return variant == MapVariant::Geographic ? first : second;
}

}  // namespace mapdb
