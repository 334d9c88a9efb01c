#pragma once
// The options the driver takes, as GDAL lists them to its users, and the VARIANT value they
// share.

#include <optional>

#include "mapdb/map_database.h"

namespace mapdb::gdal {

extern const char* const kOpenOptionList;
extern const char* const kCreationOptionList;
extern const char* const kLayerCreationOptionList;

// The VARIANT option: GEO (or GEOGRAPHIC) or XY (or PLANAR), any case. False, with a GDAL
// error, for any other value; `variant` is left alone when no value is given.
bool variant_option(const char* given, std::optional<MapVariant>& variant);

}  // namespace mapdb::gdal
