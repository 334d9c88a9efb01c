// The arithmetic of geographic corners and points. Every step is computed with a 64-bit
// significand (Extended) and rounded to an 8-byte real where the value is stored, so exact sheet
// corners such as 4 deg 37 min 30 sec come out exactly (4.625) and stay on their grid.

#include <cmath>
#include <cstdint>
#include <limits>

#include "geo/point_line.h"
#include "geo/sheet_types.h"
#include "services/input/extended.h"

namespace mapdb {
namespace {

// Whether |angle| is a whole multiple of the extent: |angle| less the whole number of extents
// in it leaves exactly 0. That number is held in 16 bits: a corner of more extents than 32767
// is refused (off the grid) rather than wrapped.
bool remainder_on_grid(double angle, double extent) {
  const Extended seconds_per_degree = Extended::of(3600.0);
  const Extended magnitude = Extended::of(std::fabs(angle));
  const double a = (magnitude * seconds_per_degree).to_double();
  const double b = (Extended::of(std::fabs(extent)) * seconds_per_degree).to_double();
  // An angle whose seconds exceed the 8-byte range holds more extents than 32767 as well.
  if (!std::isfinite(a)) return false;
  const Extended count = (Extended::of(a) / Extended::of(b)).floor();
  if (!(count.to_double() <= std::numeric_limits<std::int16_t>::max())) return false;
  return (magnitude - count * Extended::of(extent)).to_double() == 0.0;
}

}  // namespace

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
  corners[1] = {(Extended::of(phi) - Extended::of(extent.latitude)).to_double(), lambda};
  corners[2] = {corners[1].first,
                (Extended::of(extent.longitude) + Extended::of(lambda)).to_double()};
  corners[3] = {phi, corners[2].second};
  return corners;
}

}  // namespace mapdb
