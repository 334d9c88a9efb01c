#pragma once
// The coordinate reference of a data base: the files record none, so a data base written
// through GDAL keeps it in a sidecar NAME.prj (WKT, as shapefiles keep theirs), read back
// when the data base is opened. The builders neither write nor need it.

#include <string>

#include "gdal/database_paths.h"
#include "mapdb/map_database.h"
#include "ogr_spatialref.h"

namespace mapdb::gdal {

// Where the reference of an opened data base came from.
enum class ReferenceSource { Option, Sidecar, Assumed, None };

struct DatabaseReference {
  OGRSpatialReference* srs = nullptr;  // owned: released by the holder
  ReferenceSource source = ReferenceSource::None;
};

// The CRS open option when given, else the sidecar when there is one GDAL understands (a
// warning when it does not), else WGS 84 for a geographic data base and none for a planar
// one. False, with a GDAL error, for a CRS option GDAL does not understand.
bool reference_of(const DatabasePaths& paths, MapVariant variant, const char* crs,
                  DatabaseReference& reference);

// Writes the sidecar of a data base, on stable storage; false when that fails (nothing of it
// is left then).
bool write_reference(const std::string& path, const OGRSpatialReference& srs);
// The sidecar's name when it exists, else "".
std::string existing_reference(const DatabasePaths& paths);

}  // namespace mapdb::gdal
