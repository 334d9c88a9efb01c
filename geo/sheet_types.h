#pragma once
// The standard map sheets of geomapdb: their menu names and their extents in degrees.

#include <string_view>
#include <utility>

#include "mapdb/map_database.h"

namespace mapdb {

// Latitude and longitude in signed decimal degrees (north and east positive).
using LatLon = std::pair<double, double>;

inline constexpr int kFirstMapType = 1;
inline constexpr int kOtherMapType = 5;  // corners given one by one, not checked

struct SheetExtent {
  double latitude;
  double longitude;
};

// The menu text of a map type 1..5 (each begins with a blank).
std::string_view map_type_name(int map_type);
// The extent of a standard sheet, types 1..4.
const SheetExtent& sheet_extent(int map_type);
// South-west, south-east and north-east corners from the north-west one (types 1..4).
CornerTable derive_sheet_corners(int map_type, const LatLon& north_west);
// Whether the corner lies exactly on the grid of the sheet type's extents (types 1 to 4).
bool validate_sheet_corner(int map_type, const LatLon& corner);

}  // namespace mapdb
