// The read layers of a data base: "points" streams the point records through the data base
// reader, one feature per counted point, and fetches one by its ordinal with positioned reads;
// "sheet" is the polygon of the four corners.

#include <array>
#include <cmath>
#include <string>

#include "cpl_vsi.h"
#include "gdal/mapdb_gdal.h"
#include "gdal/text_codec.h"
#include "mapdb/coordinates.h"
#include "mapdb/findings.h"
#include "mapdb/map_database_reader.h"
#include "mapdb/point_record.h"
#include "services/files/file_system.h"

namespace mapdb::gdal {
namespace {

// The order is that of the field indexes 0 to 3 in make_feature(), so the two must change
// together.
const char* const kPointFields[4] = {"identifier", "code", "first_record", "last_record"};

// One of the two files held open for positioned reads, closed with the layer.
class PositionedFile {
 public:
  // Nothing is opened until the first read, so a layer that is only streamed leaves both handles
  // unused.
  explicit PositionedFile(const std::string& name) : name_(name) {}
  ~PositionedFile() {
    if (file_ != nullptr) VSIFCloseL(file_);
  }
  // A copy would close the same handle twice.
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;

  // Exactly n bytes at the offset, or false.
  bool read_at(std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    // The handle is kept for later reads. After a failed open it stays null, and the next call
    // tries again.
    if (file_ == nullptr) file_ = VSIFOpenL(name_.c_str(), "rb");
    if (file_ == nullptr) {
      CPLError(CE_Failure, CPLE_OpenFailed, "MapDB: cannot open %s", name_.c_str());
      return false;
    }
    // With an item size of 1 VSIFReadL returns a count of bytes, so a read cut short by the end of
    // the file fails here too.
    if (VSIFSeekL(file_, offset, SEEK_SET) != 0 || VSIFReadL(out, 1, n, file_) != n) {
      CPLError(CE_Failure, CPLE_FileIO, "MapDB: cannot read %s at byte %llu", name_.c_str(),
               static_cast<unsigned long long>(offset));
      return false;
    }
    return true;
  }

 private:
  std::string name_;
  VSILFILE* file_ = nullptr;
};

// Reading in turn goes through reader_ and next_ordinal_, fetching by FID through the two
// positioned files. They share no position, so GetFeature() can be called in the middle of a pass
// without disturbing it.
class PointLayer final : public OGRLayer {
 public:
  PointLayer(const DatabaseInfo& info, OGRSpatialReference* srs, char** metadata)
      : info_(info),
        definition_(new OGRFeatureDefn("points")),
        index_file_(info.paths.index),
        coordinate_file_(info.paths.coordinates) {
    SetDescription(definition_->GetName());
    // A new definition has a reference count of zero; this takes the layer's share, which the
    // destructor releases. Features still alive hold their own.
    definition_->Reference();
    definition_->SetGeomType(wkbPoint);
    definition_->GetGeomFieldDefn(0)->SetSpatialRef(srs);
    for (const char* name : kPointFields) {
      OGRFieldDefn field(name, OFTReal);
      definition_->AddFieldDefn(&field);
    }
    SetMetadata(metadata);
  }
  ~PointLayer() override { definition_->Release(); }

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }

  void ResetReading() override {
    // Dropping the reader is what rewinds: next_point() makes a new one, which starts at the first
    // point and counts problems from zero.
    reader_.reset();
    next_ordinal_ = 1;
  }

  OGRFeature* GetNextFeature() override {
    // Goes on until a feature passes both filters or the points end. One that fails is deleted
    // here; one that passes belongs to the caller.
    for (;;) {
      PointEntry point;
      if (!next_point(point)) return nullptr;
      OGRFeature* feature = make_feature(point);
      if ((m_poFilterGeom == nullptr || FilterGeometry(feature->GetGeometryRef())) &&
          (m_poAttrQuery == nullptr || m_poAttrQuery->Evaluate(feature))) {
        return feature;
      }
      delete feature;
    }
  }

  // Index record k + 1 and coordinate record 5 + k, read where they lie.
  OGRFeature* GetFeature(GIntBig fid) override {
    // The lower bound is tested first, as a negative FID cast to unsigned would become a huge
    // number. The filters do not apply to a fetch by FID.
    if (fid < 1 || static_cast<std::uint64_t>(fid) > info_.available) return nullptr;
    const auto k = static_cast<std::uint64_t>(fid);
    std::array<std::uint8_t, kIndexRecordLength> index{};
    // The buffer must hold the longest coordinate record of any variant, as the length read into
    // it comes from the variant. Point 1 is index record 2 and coordinate record 6.
    std::array<std::uint8_t, 16> coordinates{};
    const std::size_t length = coordinate_record_length(info_.variant);
    if (!index_file_.read_at(index_record_offset(k), index.data(), index.size()) ||
        !coordinate_file_.read_at(coordinate_record_offset(info_.variant, k), coordinates.data(),
                                  length)) {
      return nullptr;
    }
    PointEntry point;
    point.ordinal = k;
    // Each decoder fills its own part of the point, and both are needed before the feature is
    // made.
    decode_index_record(index.data(), point);
    decode_coordinate_record(info_.variant, coordinates.data(), point);
    return make_feature(point);
  }

  GIntBig GetFeatureCount(int force) override {
    // Without filters the count is known from opening; with one the base class has to read and
    // test the features.
    if (m_poFilterGeom == nullptr && m_poAttrQuery == nullptr) {
      return static_cast<GIntBig>(info_.available);
    }
    return OGRLayer::GetFeatureCount(force);
  }

  int TestCapability(const char* capability) override {
    if (EQUAL(capability, OLCFastFeatureCount)) {
      return m_poFilterGeom == nullptr && m_poAttrQuery == nullptr;
    }
    return EQUAL(capability, OLCRandomRead);
  }

 private:
  // The next point both files hold; findings are passed on as warnings, the first of a pass
  // in full and the number of the rest at its end.
  bool next_point(PointEntry& point) {
    // The end is reached by count, without asking the reader again: with 3 points available,
    // next_ordinal_ is 4 after the third. Calls after the end land here too, until ResetReading().
    if (next_ordinal_ > info_.available) {
      report_further_problems();
      return false;
    }
    // The reader is made at the first point of a pass, so opening the layer costs nothing and a
    // failure shows up when reading.
    if (!reader_) {
      problems_ = 0;
      try {
        reader_ = std::make_unique<MapDatabaseReader>(
            posix_file_system(), info_.paths.index, info_.paths.coordinates, info_.variant,
            [this](const Finding& finding) {
              // Those of the header records were reported when the data base was opened.
              const std::uint64_t header = finding.file == DatabaseFile::Index ? 1 : 5;
              // Index record 1 and coordinate records 1 to 5 are headers, so a problem in index
              // record 2 is the first one told here.
              if (finding.kind != FindingKind::Problem || finding.record <= header) return;
              if (problems_++ == 0) {
                CPLError(
                    CE_Warning, CPLE_AppDefined, "MapDB: %s",
                    finding_place(finding, info_.paths.index, info_.paths.coordinates).c_str());
              }
            });
      } catch (const std::exception& e) {
        CPLError(CE_Failure, CPLE_FileIO, "MapDB: %s", e.what());
        // Moving past the last ordinal ends the pass, so a failure is not repeated at each call;
        // ResetReading() allows another try.
        next_ordinal_ = info_.available + 1;
        return false;
      }
    }
    try {
      // A point with an index record but no coordinates also ends the pass, as no geometry can be
      // made for it.
      if (!reader_->next_point(point) || !point.has_coordinates) {
        next_ordinal_ = info_.available + 1;
        return false;
      }
    } catch (const std::exception& e) {
      CPLError(CE_Failure, CPLE_FileIO, "MapDB: %s", e.what());
      next_ordinal_ = info_.available + 1;
      return false;
    }
    ++next_ordinal_;
    return true;
  }

  void report_further_problems() {
    // The first problem was told in full, so 4 problems give "3 further" and a single one gives no
    // second warning.
    if (problems_ > 1) {
      CPLError(CE_Warning, CPLE_AppDefined,
               "MapDB: %llu further problems in %s (mapdbdump --check lists them)",
               static_cast<unsigned long long>(problems_ - 1), info_.paths.index.c_str());
    }
    // Cleared so that asking again after the end does not repeat the warning.
    problems_ = 0;
  }

  OGRFeature* make_feature(const PointEntry& point) {
    auto* feature = new OGRFeature(definition_);
    // The FID is the ordinal, so GetFeature() with it brings back the same point.
    feature->SetFID(static_cast<GIntBig>(point.ordinal));
    feature->SetField(0, static_cast<double>(point.identifier));
    feature->SetField(1, static_cast<double>(point.code));
    feature->SetField(2, static_cast<double>(point.first));
    feature->SetField(3, static_cast<double>(point.last));
    // The drawing functions turn the stored order of the variant into x and y, so a geographic
    // point is not drawn with its axes swapped.
    auto* geometry =
        new OGRPoint(drawing_x(info_.variant, point.latitude_or_x, point.longitude_or_y),
                     drawing_y(info_.variant, point.latitude_or_x, point.longitude_or_y));
    geometry->assignSpatialReference(definition_->GetGeomFieldDefn(0)->GetSpatialRef());
    // The feature takes ownership of the geometry, so it is not deleted here.
    feature->SetGeometryDirectly(geometry);
    return feature;
  }

  DatabaseInfo info_;
  OGRFeatureDefn* definition_;
  std::unique_ptr<MapDatabaseReader> reader_;
  // The ordinal of the point to read next, from 1; above info_.available the pass is over.
  std::uint64_t next_ordinal_ = 1;
  // Problems past the header records in the current pass, including the one told in full.
  std::uint64_t problems_ = 0;
  PositionedFile index_file_;
  PositionedFile coordinate_file_;
};

// A layer of one feature with FID 1, made afresh from the opened data base's title and corners at
// each request, without reading the files again.
class SheetLayer final : public OGRLayer {
 public:
  SheetLayer(const DatabaseInfo& info, OGRSpatialReference* srs)
      : info_(info), definition_(new OGRFeatureDefn("sheet")) {
    SetDescription(definition_->GetName());
    definition_->Reference();
    definition_->SetGeomType(wkbPolygon);
    definition_->GetGeomFieldDefn(0)->SetSpatialRef(srs);
    OGRFieldDefn title("title", OFTString);
    definition_->AddFieldDefn(&title);
  }
  ~SheetLayer() override { definition_->Release(); }

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }
  void ResetReading() override { done_ = false; }

  OGRFeature* GetNextFeature() override {
    while (!done_) {
      // Set before the filters are tested, so the loop runs at most once, and a sheet that fails
      // them is deleted and not tried again.
      done_ = true;
      OGRFeature* feature = GetFeature(1);
      if ((m_poFilterGeom == nullptr || FilterGeometry(feature->GetGeometryRef())) &&
          (m_poAttrQuery == nullptr || m_poAttrQuery->Evaluate(feature))) {
        return feature;
      }
      delete feature;
    }
    return nullptr;
  }

  OGRFeature* GetFeature(GIntBig fid) override {
    if (fid != 1) return nullptr;
    auto* feature = new OGRFeature(definition_);
    feature->SetFID(1);
    feature->SetField(0, title_to_utf8(info_.title).c_str());
    auto* ring = new OGRLinearRing();
    // The ring follows the order of the corner table, which must therefore go around the sheet and
    // not across it.
    for (const auto& [a, b] : info_.corners) {
      ring->addPoint(drawing_x(info_.variant, a, b), drawing_y(info_.variant, a, b));
    }
    // Repeats the first corner at the end, so four different corners give a ring of five points.
    ring->closeRings();
    auto* polygon = new OGRPolygon();
    // Ownership passes from ring to polygon and from polygon to feature, so deleting the feature
    // frees all three.
    polygon->addRingDirectly(ring);
    polygon->assignSpatialReference(definition_->GetGeomFieldDefn(0)->GetSpatialRef());
    feature->SetGeometryDirectly(polygon);
    return feature;
  }

  GIntBig GetFeatureCount(int force) override {
    if (m_poFilterGeom == nullptr && m_poAttrQuery == nullptr) return 1;
    return OGRLayer::GetFeatureCount(force);
  }

  OGRErr GetExtent(OGREnvelope* extent, int) override {
    *extent = OGREnvelope();
    // Starting from an empty box, the four corners give the extent without making a feature; a
    // filter has no effect on it.
    for (const auto& [a, b] : info_.corners) {
      extent->Merge(drawing_x(info_.variant, a, b), drawing_y(info_.variant, a, b));
    }
    return OGRERR_NONE;
  }
  OGRErr GetExtent(int field, OGREnvelope* extent, int force) override {
    // The layer has a single geometry field, so any other index fails.
    if (field != 0) return OGRERR_FAILURE;
    return GetExtent(extent, force);
  }

  int TestCapability(const char* capability) override {
    // The extent and the fetch by FID are quick in any case, the count only while no filter is
    // set.
    return EQUAL(capability, OLCFastGetExtent) || EQUAL(capability, OLCRandomRead) ||
           (EQUAL(capability, OLCFastFeatureCount) && m_poFilterGeom == nullptr &&
            m_poAttrQuery == nullptr);
  }

 private:
  DatabaseInfo info_;
  OGRFeatureDefn* definition_;
  bool done_ = false;
};

}  // namespace

// The definition of the layer takes its own reference to srs, and the metadata list is copied, so
// the caller still has to free what it passed.
std::unique_ptr<OGRLayer> make_point_layer(const DatabaseInfo& info, OGRSpatialReference* srs,
                                           char** metadata) {
  return std::make_unique<PointLayer>(info, srs, metadata);
}

std::unique_ptr<OGRLayer> make_sheet_layer(const DatabaseInfo& info, OGRSpatialReference* srs) {
  return std::make_unique<SheetLayer>(info, srs);
}

}  // namespace mapdb::gdal
