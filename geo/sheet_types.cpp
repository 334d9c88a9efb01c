/*
 * Looks up menu names and extents in two constant tables indexed by map type less one.
 */
#include "geo/sheet_types.h"

#include <array>

namespace mapdb {
namespace {

constexpr std::array<std::string_view, 5> kMapTypeNames{
    " 7 1/2 MINUTE", " 15 MINUTE", " 30 MIN LAT x 1 DEG LONG", " 1 DEG LAT x 2 DEG LONG", " OTHER"};

constexpr std::array<SheetExtent, 4> kExtents{SheetExtent{0.125, 0.125}, SheetExtent{0.25, 0.25},
                                              SheetExtent{0.5, 1.0}, SheetExtent{1.0, 2.0}};

}  // namespace

std::string_view map_type_name(int map_type) {
  return kMapTypeNames.at(map_type - 1);
}

const SheetExtent& sheet_extent(int map_type) {
  // Type 5 has no extent: index 4 is past the table, and at() throws std::out_of_range.
  return kExtents.at(map_type - 1);
}

}  // namespace mapdb
