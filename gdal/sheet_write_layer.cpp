// The sheet of a data base being written: one polygon whose ring gives the four corners.

#include "cpl_string.h"
#include "gdal/write_layers.h"

namespace mapdb::gdal {

// Flattening drops Z and M, so a 3D polygon layer counts too, and the name matches in either case,
// "SHEET" as well as "sheet".
bool is_sheet_layer(const char* name, OGRwkbGeometryType type) {
  const OGRwkbGeometryType flat = wkbFlatten(type);
  return EQUAL(name, "sheet") && (flat == wkbPolygon || flat == wkbMultiPolygon);
}

OGRErr SheetWriteLayer::ICreateFeature(OGRFeature* feature) {
  const OGRGeometry* geometry = feature->GetGeometryRef();
  const OGRPolygon* polygon = nullptr;
  if (geometry != nullptr && wkbFlatten(geometry->getGeometryType()) == wkbPolygon) {
    polygon = geometry->toPolygon();
  } else if (geometry != nullptr && wkbFlatten(geometry->getGeometryType()) == wkbMultiPolygon &&
             geometry->toMultiPolygon()->getNumGeometries() == 1) {
    polygon = geometry->toMultiPolygon()->getGeometryRef(0);
  }
  const OGRLinearRing* ring = polygon != nullptr ? polygon->getExteriorRing() : nullptr;
  const char* fault = nullptr;
  // Tested first, so a second feature is refused whatever its shape. A refused feature leaves
  // ring_ unset, and a later one can still supply the corners.
  if (ring_) {
    fault = "a sheet holds one polygon";
  } else if (ring == nullptr || ring->getNumPoints() < 4) {
    fault = "the sheet must be a polygon of four corners";
  }
  if (fault != nullptr) {
    CPLError(CE_Failure, CPLE_AppDefined, "MapDB: sheet feature " CPL_FRMT_GIB ": %s",
             feature->GetFID(), fault);
    return OGRERR_FAILURE;
  }
  Ring corners{};
  // A closed ring of four corners has five points, the last repeating the first; indexes 0 to 3
  // take each corner once, and any Z is dropped.
  for (int i = 0; i < 4; ++i) corners[i] = {ring->getX(i), ring->getY(i)};
  ring_ = corners;
  features_ = 1;
  return OGRERR_NONE;
}

}  // namespace mapdb::gdal
