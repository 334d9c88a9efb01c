#pragma once
// A variant's coordinates: what they are called, how they are written, and where they lie in
// the plane a map is drawn in.

#include <string>

#include "mapdb/map_database.h"

namespace mapdb {

// The names of the variant and of its coordinate columns (the corner rows are named by
// corner_name).
const char* variant_name(MapVariant variant) noexcept;
const char* first_coordinate_name(MapVariant variant) noexcept;   // latitude, X
const char* second_coordinate_name(MapVariant variant) noexcept;  // longitude, Y

// A coordinate of the variant: an 8-byte real (geographic) or a 4-byte one (planar), in the
// shortest digits that read back as the same value.
void append_coordinate(std::string& out, MapVariant variant, double coordinate);
// The same at `at`, with kRealTextRoom characters of room; returns its end.
char* write_coordinate(char* at, MapVariant variant, double coordinate) noexcept;

// The plane a variant is drawn in: longitude and latitude, or X and Y, of a stored pair.
double drawing_x(MapVariant variant, double latitude_or_x, double longitude_or_y) noexcept;
double drawing_y(MapVariant variant, double latitude_or_x, double longitude_or_y) noexcept;

}  // namespace mapdb
