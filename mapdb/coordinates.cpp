/*
 * Picks names, number width and drawing axes by one test: Geographic, or else planar.
 */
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
  char text[kRealTextRoom];
  // The call returns the end of the digits, so the two pointers bound the text without a
  // terminating zero.
  out.append(text, write_coordinate(text, variant, coordinate));
}

char* write_coordinate(char* at, MapVariant variant, double coordinate) noexcept {
  if (variant == MapVariant::Geographic) return write_real(at, coordinate);
  // Without the cast a single such as 0.1 would get a double's digits, 0.10000000149011612.
  return write_real(at, static_cast<float>(coordinate));  // held exactly: it was read as a single
}

// Geographic pairs hold latitude first, so they swap: (40.5, -105.25) is drawn at x -105.25, y
// 40.5.
double drawing_x(MapVariant variant, double latitude_or_x, double longitude_or_y) noexcept {
  return variant == MapVariant::Geographic ? longitude_or_y : latitude_or_x;
}

double drawing_y(MapVariant variant, double latitude_or_x, double longitude_or_y) noexcept {
  return variant == MapVariant::Geographic ? latitude_or_x : longitude_or_y;
}

}  // namespace mapdb
