// The arithmetic of geographic corners and points. Every step is computed with a 64-bit
// significand and rounded to an 8-byte real where the value is stored, so exact sheet
// corners such as 4 deg 37 min 30 sec come out exactly (4.625) and stay on their grid.

#include <cmath>
#include <cstdint>
#include <limits>

#include "geo/point_line.h"
#include "geo/sheet_types.h"

namespace mapdb {
namespace {

// The remainder of |angle| after the whole number of extents that fit in it; nothing when
// that number does not fit the 16-bit integer it is held in.
bool remainder_on_grid(double angle, double extent) {
  const double a = static_cast<double>(std::fabs(static_cast<long double>(angle)) * 3600.0L);
  const double b = static_cast<double>(std::fabs(static_cast<long double>(extent)) * 3600.0L);
  const long double quotient =
      std::floor(static_cast<long double>(a) / static_cast<long double>(b));
  if (!(quotient <= std::numeric_limits<std::int16_t>::max())) return false;
  const auto q = static_cast<std::int16_t>(quotient);
  const double r = static_cast<double>(std::fabs(static_cast<long double>(angle)) -
                                       static_cast<long double>(q) * extent);
  return r == 0.0;
}

}  // namespace

double dms_to_degrees(double sign, double degrees, double minutes, double seconds) {
  const long double sum = (std::fabs(static_cast<long double>(degrees)) +
                           std::fabs(static_cast<long double>(minutes)) / 60.0L) +
                          std::fabs(static_cast<long double>(seconds)) / 3600.0L;
  return static_cast<double>(static_cast<long double>(sign) * sum);
}

bool validate_sheet_corner(int map_type, const LatLon& corner) {
  const SheetExtent& extent = sheet_extent(map_type);
  return remainder_on_grid(corner.first, extent.latitude) &&
         remainder_on_grid(corner.second, extent.longitude);
}

CornerTable derive_sheet_corners(int map_type, const LatLon& north_west) {
  const SheetExtent& extent = sheet_extent(map_type);
  const double phi = north_west.first;
  const double lambda = north_west.second;
  CornerTable corners{};
  corners[0] = north_west;
  corners[1] = {static_cast<double>(static_cast<long double>(phi) - extent.latitude), lambda};
  corners[2] = {corners[1].first,
                static_cast<double>(static_cast<long double>(extent.longitude) + lambda)};
  corners[3] = {phi, corners[2].second};
  return corners;
}

}  // namespace mapdb
