/*
 * Holds the option lists that the driver registers with GDAL as XML text, and turns a VARIANT
 * value into a MapVariant. The lists are put together by the preprocessor from shared pieces, so
 * that the dataset and layer creation lists offer the same options. The values offered for VARIANT
 * are those the parsing function accepts, and the two must be changed together.
 */
#include "gdal/driver_options.h"

#include "cpl_error.h"
#include "cpl_string.h"

namespace mapdb::gdal {

// A macro rather than a constant, because only adjacent string literals are joined at compile
// time. Both helper macros are undefined again once the three lists are built.
#define MAPDB_VARIANT_VALUES \
  "<Value>GEO</Value><Value>GEOGRAPHIC</Value><Value>XY</Value><Value>PLANAR</Value>"

// The options of a data base being written; those of the layer come first where both are
// given.
#define MAPDB_WRITE_OPTIONS                                                                   \
  "<Option name='VARIANT' type='string-select' description='Geographic or planar; default: "  \
  "geographic when the layer reference is geographic'>" MAPDB_VARIANT_VALUES                  \
  "</Option>"                                                                                 \
  "<Option name='TITLE' type='string' description='The map title; default: the source TITLE " \
  "metadata, else the layer name'/>"                                                          \
  "<Option name='CORNERS' type='string' description='Four X Y pairs: north-west, "            \
  "south-west, south-east, north-east; default: the source sheet, else its CORNERS "          \
  "metadata, else the extent of the points'/>"                                                \
  "<Option name='IDENTIFIER_FIELD' type='string' description='The numeric field of the "      \
  "point identifier; default: identifier or id, else the feature ID'/>"                       \
  "<Option name='CODE_FIELD' type='string' description='The numeric field of the point "      \
  "code; default: code, else 0'/>"                                                            \
  "<Option name='CODE' type='float' description='One point code for every point'/>"           \
  "<Option name='PRJ' type='boolean' default='YES' description='Whether the reference "       \
  "system is written beside the data base as NAME.prj'/>"

// VARIANT is listed without a default, so that leaving it out stays distinct from choosing one.
const char* const kOpenOptionList =
    "<OpenOptionList>"
    "<Option name='VARIANT' type='string-select' description='Geographic or planar; told from "
    "the files when not given'>" MAPDB_VARIANT_VALUES
    "</Option>"
    "<Option name='CRS' type='string' description='The coordinate reference of the data base "
    "(EPSG:4267, a WKT, a PROJ string); default: NAME.prj when there is one'/>"
    "</OpenOptionList>";

// Options common to both levels belong in MAPDB_WRITE_OPTIONS; an entry added there appears in
// this list and in the layer's.
const char* const kCreationOptionList =
    "<CreationOptionList>" MAPDB_WRITE_OPTIONS "</CreationOptionList>";

const char* const kLayerCreationOptionList =
    "<LayerCreationOptionList>" MAPDB_WRITE_OPTIONS "</LayerCreationOptionList>";

#undef MAPDB_WRITE_OPTIONS
#undef MAPDB_VARIANT_VALUES

// True means only that nothing was wrong: the caller must still look at whether `variant` holds a
// value.
bool variant_option(const char* given, std::optional<MapVariant>& variant) {
  if (given == nullptr) return true;
  // EQUAL ignores case, so "geo" and "Geographic" both give Geographic.
  if (EQUAL(given, "GEO") || EQUAL(given, "GEOGRAPHIC")) {
    variant = MapVariant::Geographic;
  } else if (EQUAL(given, "XY") || EQUAL(given, "PLANAR")) {
    variant = MapVariant::Planar;
  } else {
    // `variant` is still as the caller passed it when this fails.
    CPLError(CE_Failure, CPLE_IllegalArg, "MapDB: VARIANT=%s: give GEO or XY", given);
    return false;
  }
  return true;
}

}  // namespace mapdb::gdal
