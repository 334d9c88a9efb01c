/*
 * Settles which coordinate reference an opened data base gets, and writes one out as WKT text.
 * Option text and sidecar text pass through the same parser, whose result is either a new object
 * handed on to the caller or null. A null from the option ends the search with false, while a null
 * from the sidecar only warns and falls through to the default.
 */
#include "gdal/reference_file.h"

#include "cpl_conv.h"
#include "cpl_error.h"
#include "gdal/vsi_file_system.h"

namespace mapdb::gdal {
namespace {

// In bytes, inclusive: a sidecar of 65537 bytes is not read and ends in the same warning as one
// that does not parse.
constexpr std::size_t kLargestSidecar = 65536;

// A reference from text; it never makes GDAL read a file or the network.
OGRSpatialReference* parse_reference(const std::string& text) {
  auto* srs = new OGRSpatialReference();
  const char* const limits[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
  if (srs->SetFromUserInput(text.c_str(), limits) != OGRERR_NONE) {
    srs->Release();
    return nullptr;
  }
  // Keeps X as longitude and Y as latitude even where the authority puts latitude first, as
  // EPSG:4326 does.
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

}  // namespace

std::string existing_reference(const DatabasePaths& paths) {
  for (const std::string& name : {reference_path(paths), reference_path_in_capitals(paths)}) {
    if (file_exists(name)) return name;
  }
  return "";
}

bool reference_of(const DatabasePaths& paths, MapVariant variant, const char* crs,
                  DatabaseReference& reference) {
  // The old pointer is overwritten, not released, so the caller must pass a struct that owns
  // nothing.
  reference = {};
  if (crs != nullptr && *crs != '\0') {
    reference.srs = parse_reference(crs);
    if (reference.srs == nullptr) {
      CPLError(CE_Failure, CPLE_IllegalArg,
               "MapDB: CRS=%s is no coordinate reference GDAL understands", crs);
      return false;
    }
    reference.source = ReferenceSource::Option;
    return true;
  }
  if (const std::string sidecar = existing_reference(paths); !sidecar.empty()) {
    const std::optional<std::string> text = read_small_file(sidecar, kLargestSidecar);
    if (text) reference.srs = parse_reference(*text);
    if (reference.srs != nullptr) {
      reference.source = ReferenceSource::Sidecar;
      return true;
    }
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s holds no coordinate reference GDAL understands; it is not used",
             sidecar.c_str());
  }
  if (variant == MapVariant::Geographic) {
    reference.srs = new OGRSpatialReference();
    reference.srs->SetWellKnownGeogCS("WGS84");
    reference.srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    reference.source = ReferenceSource::Assumed;
  }
  // A planar data base arrives here with a null srs and still succeeds, so callers must test the
  // pointer as well as the result.
  return true;
}

bool write_reference(const std::string& path, const OGRSpatialReference& srs) {
  char* wkt = nullptr;
  const char* const esri[] = {"FORMAT=WKT1_ESRI", nullptr};
  // The ESRI form, as shapefiles have it; the standard one for a reference it cannot hold.
  if (srs.exportToWkt(&wkt, esri) != OGRERR_NONE || wkt == nullptr || *wkt == '\0') {
    // A failed export may still have allocated a string, so it is freed before the pointer is used
    // again.
    CPLFree(wkt);
    wkt = nullptr;
    if (srs.exportToWkt(&wkt) != OGRERR_NONE) {
      CPLFree(wkt);
      wkt = nullptr;
    }
  }
  const bool written = wkt != nullptr && write_small_file(path, wkt);
  CPLFree(wkt);
  return written;
}

}  // namespace mapdb::gdal
