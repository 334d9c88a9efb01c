// The "sheet" layer of a data base read: the polygon of its four corners, with the title.

#include "cpl_string.h"
#include "gdal/mapdb_gdal.h"
#include "gdal/text_codec.h"
#include "mapdb/coordinates.h"

namespace mapdb::gdal {
namespace {

// A layer of one feature, whose FID is 1. GetNextRawFeature hands it out once until ResetReading,
// and the GetNextFeature made by the macro puts it through the attribute and spatial filters.
class SheetLayer final : public OGRLayer, public OGRGetNextFeatureThroughRaw<SheetLayer> {
 public:
  SheetLayer(const DatabaseInfo& info, OGRSpatialReference* srs)
      : info_(info), definition_(new OGRFeatureDefn("sheet")) {
    SetDescription(definition_->GetName());
    // A new definition has a count of zero; this reference is the one the destructor releases.
    // Features hold references of their own, so one that outlives the layer keeps its definition.
    definition_->Reference();
    definition_->SetGeomType(wkbPolygon);
    definition_->GetGeomFieldDefn(0)->SetSpatialRef(srs);
    OGRFieldDefn title("title", OFTString);
    definition_->AddFieldDefn(&title);
  }
  ~SheetLayer() override { definition_->Release(); }

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  void ResetReading() override { done_ = false; }

  DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(SheetLayer)

  OGRFeature* GetFeature(GIntBig fid) override {
    // Reading by FID ignores the filters and leaves done_ alone, so it does not disturb a
    // sequential read.
    if (fid != 1) return nullptr;
    auto* feature = new OGRFeature(definition_);
    feature->SetFID(1);
    feature->SetField(0, title_to_utf8(info_.title).c_str());
    auto* ring = new OGRLinearRing();
    for (const auto& [a, b] : info_.corners) {
      ring->addPoint(drawing_x(info_.variant, a, b), drawing_y(info_.variant, a, b));
    }
    // The table has four corners and a polygon ring must end where it starts: the first corner is
    // added again as a fifth point unless the last already equals it.
    ring->closeRings();
    auto* polygon = new OGRPolygon();
    // The Directly calls pass ownership, ring to polygon and polygon to feature, so nothing is
    // deleted here.
    polygon->addRingDirectly(ring);
    polygon->assignSpatialReference(definition_->GetGeomFieldDefn(0)->GetSpatialRef());
    feature->SetGeometryDirectly(polygon);
    return feature;
  }

  GIntBig GetFeatureCount(int force) override {
    // With a filter set the answer may be 0 or 1, so the base class counts by reading.
    if (m_poFilterGeom == nullptr && m_poAttrQuery == nullptr) return 1;
    return OGRLayer::GetFeatureCount(force);
  }

  OGRErr GetExtent(OGREnvelope* extent, int) override {
    *extent = OGREnvelope();
    // Merging starts from an empty envelope, so the corners may come in whatever order. Filters do
    // not narrow the result.
    for (const auto& [a, b] : info_.corners) {
      extent->Merge(drawing_x(info_.variant, a, b), drawing_y(info_.variant, a, b));
    }
    return OGRERR_NONE;
  }
  OGRErr GetExtent(int field, OGREnvelope* extent, int force) override {
    if (field != 0) return OGRERR_FAILURE;
    return GetExtent(extent, force);
  }

  OGRErr ICreateFeature(OGRFeature*) override {
    CPLError(CE_Failure, CPLE_NotSupported,
             "MapDB: %s: a data base has one sheet; write it anew to give other corners",
             info_.paths.index.c_str());
    return OGRERR_FAILURE;
  }

  int TestCapability(const char* capability) override {
    // A fast count is claimed under the same condition in which GetFeatureCount answers without
    // reading.
    return EQUAL(capability, OLCFastGetExtent) || EQUAL(capability, OLCRandomRead) ||
           EQUAL(capability, OLCStringsAsUTF8) ||
           (EQUAL(capability, OLCFastFeatureCount) && m_poFilterGeom == nullptr &&
            m_poAttrQuery == nullptr);
  }

 private:
  OGRFeature* GetNextRawFeature() {
    if (done_) return nullptr;
    done_ = true;
    return GetFeature(1);
  }

  // A copy, so the layer does not depend on the caller's DatabaseInfo staying alive.
  DatabaseInfo info_;
  OGRFeatureDefn* definition_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<OGRLayer> make_sheet_layer(const DatabaseInfo& info, OGRSpatialReference* srs) {
  return std::make_unique<SheetLayer>(info, srs);
}

}  // namespace mapdb::gdal
