// The "points" layer of a data base read: the point records streamed through the data base
// reader, one feature per counted point; one fetched by its ordinal with positioned reads;
// the extent from one scan of the coordinate file.

#include <algorithm>
#include <array>
#include <vector>

#include "cpl_vsi.h"
#include "gdal/mapdb_gdal.h"
#include "gdal/vsi_file_system.h"
#include "mapdb/coordinates.h"
#include "mapdb/findings.h"
#include "mapdb/map_database_reader.h"
#include "mapdb/point_record.h"

namespace mapdb::gdal {
namespace {

// Turns the two record files of a data base into OGR point features along two separate paths. A
// sequential pass goes from GetNextRawFeature through next_point to a reader made at the first
// call, with next_ordinal_ marking how far it has come; GetFeature and GetExtent read through file
// handles of their own, so they leave a pass where it stands. Both paths decode into a PointEntry,
// and both ways of returning a feature end in make_feature. The order of the names below is the
// field order that make_feature fills by index.
const char* const kPointFields[4] = {"identifier", "code", "first_record", "last_record"};

// One of the two files held open for positioned reads, closed with the layer.
class PositionedFile {
 public:
  explicit PositionedFile(const std::string& name) : name_(name) {}
  ~PositionedFile() {
    if (file_ != nullptr) VSIFCloseL(file_);
  }
  // A copy would close the same handle a second time.
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;

  // Up to n bytes at the offset; false, with a GDAL error, when fewer can be read than
  // `needed`.
  bool read_at(std::uint64_t offset, std::uint8_t* out, std::size_t n, std::size_t needed) {
    // Opened at the first read, so a layer that is only streamed never opens it here. After a
    // failed open the handle stays null and the next call tries again.
    if (file_ == nullptr) file_ = VSIFOpenL(name_.c_str(), "rb");
    if (file_ == nullptr) {
      CPLError(CE_Failure, CPLE_OpenFailed, "MapDB: cannot open %s", name_.c_str());
      return false;
    }
    // The item size is 1, so the count returned is in bytes and compares directly with `needed`.
    // Each call seeks first, so calls may come in any order.
    if (VSIFSeekL(file_, offset, SEEK_SET) != 0 || VSIFReadL(out, 1, n, file_) < needed) {
      CPLError(CE_Failure, CPLE_FileIO, "MapDB: cannot read %s at byte %llu", name_.c_str(),
               static_cast<unsigned long long>(offset));
      return false;
    }
    return true;
  }
  bool read_at(std::uint64_t offset, std::uint8_t* out, std::size_t n) {
    return read_at(offset, out, n, n);
  }

 private:
  std::string name_;
  VSILFILE* file_ = nullptr;
};

class PointLayer final : public OGRLayer, public OGRGetNextFeatureThroughRaw<PointLayer> {
 public:
  PointLayer(const DatabaseInfo& info, OGRSpatialReference* srs, char** metadata)
      : info_(info),
        definition_(new OGRFeatureDefn("points")),
        index_file_(info.paths.index),
        coordinate_file_(info.paths.coordinates) {
    SetDescription(definition_->GetName());
    // The layer holds one reference for its lifetime and the destructor gives it back with
    // Release; features still alive hold their own.
    definition_->Reference();
    definition_->SetGeomType(wkbPoint);
    definition_->GetGeomFieldDefn(0)->SetSpatialRef(srs);
    for (const char* name : kPointFields) {
      // All four are real fields, the record numbers too, which is why make_feature casts each
      // value to double.
      OGRFieldDefn field(name, OFTReal);
      definition_->AddFieldDefn(&field);
    }
    SetMetadata(metadata);
  }
  ~PointLayer() override { definition_->Release(); }

  OGRFeatureDefn* GetLayerDefn() override { return definition_; }

  // Dropping the reader makes the next read start a new one at the first point. This is also the
  // way out of a pass that ended or failed, since both leave next_ordinal_ past the last point.
  void ResetReading() override {
    reader_.reset();
    next_ordinal_ = 1;
  }

  DEFINE_GET_NEXT_FEATURE_THROUGH_RAW(PointLayer)

  // Index record k + 1 and coordinate record 5 + k, read where they lie.
  OGRFeature* GetFeature(GIntBig fid) override {
    // Ordinals start at 1, so 0 and negative IDs are turned away before the cast to unsigned. An
    // ID out of range gives null without a GDAL error.
    if (fid < 1 || static_cast<std::uint64_t>(fid) > info_.available) return nullptr;
    const auto k = static_cast<std::uint64_t>(fid);
    std::array<std::uint8_t, kIndexRecordLength> index{};
    // Must be at least as long as the coordinate record of any variant, because read_at writes
    // `length` bytes without knowing the size of the array.
    std::array<std::uint8_t, 16> coordinates{};
    const std::size_t length = coordinate_record_length(info_.variant);
    if (!index_file_.read_at(index_record_offset(k), index.data(), index.size()) ||
        !coordinate_file_.read_at(coordinate_record_offset(info_.variant, k), coordinates.data(),
                                  length)) {
      return nullptr;
    }
    PointEntry point;
    point.ordinal = k;
    decode_index_record(index.data(), point);
    decode_coordinate_record(info_.variant, coordinates.data(), point);
    return make_feature(point);
  }

  GIntBig GetFeatureCount(int force) override {
    if (m_poFilterGeom == nullptr && m_poAttrQuery == nullptr) {
      return static_cast<GIntBig>(info_.available);
    }
    // With a filter set the base class counts by reading the features through, which restarts a
    // pass in progress.
    return OGRLayer::GetFeatureCount(force);
  }

  // One pass over the coordinate records, without building a feature.
  OGRErr GetExtent(OGREnvelope* extent, int) override {
    *extent = OGREnvelope();
    if (info_.available == 0) return OGRERR_FAILURE;
    const std::size_t length = coordinate_record_length(info_.variant);
    // Whole records only, so that none straddles two blocks: at 16 bytes a record, a block of 1
    // MiB holds 65,536.
    const std::size_t per_block = (1u << 20) / length;
    std::vector<std::uint8_t> block(per_block * length);
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    std::uint64_t k = 1;
    while (k <= info_.available) {
      // The last block is cut to what is left: with 100,000 points and 65,536 a block, the second
      // round starts at k = 65,537 and reads 34,464.
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(per_block, info_.available - k + 1));
      if (!coordinate_file_.read_at(coordinate_record_offset(info_.variant, k), block.data(),
                                    n * length)) {
        return OGRERR_FAILURE;
      }
      for (std::size_t i = 0; i < n; ++i) {
        PointEntry point;
        decode_coordinate_record(info_.variant, block.data() + i * length, point);
        const double x = drawing_x(info_.variant, point.latitude_or_x, point.longitude_or_y);
        const double y = drawing_y(info_.variant, point.latitude_or_x, point.longitude_or_y);
        // The first point sets all four limits. Starting from the zeros instead would pull the
        // origin into the extent: x values from 500 to 900 would give a minimum of 0.
        if (k + i == 1) {
          min_x = max_x = x;
          min_y = max_y = y;
        } else {
          min_x = std::min(min_x, x);
          max_x = std::max(max_x, x);
          min_y = std::min(min_y, y);
          max_y = std::max(max_y, y);
        }
      }
      k += n;
    }
    extent->MinX = min_x;
    extent->MaxX = max_x;
    extent->MinY = min_y;
    extent->MaxY = max_y;
    return OGRERR_NONE;
  }
  OGRErr GetExtent(int field, OGREnvelope* extent, int force) override {
    if (field != 0) return OGRERR_FAILURE;
    return GetExtent(extent, force);
  }

  // ogr2ogr -append gives the points of the source to this layer.
  // Refused, said for the first feature only: ogr2ogr -append -skipfailures offers every one.
  OGRErr ICreateFeature(OGRFeature*) override {
    // Counted even when nothing is said, since refused_additions reports the total.
    if (refused_++ == 0) {
      CPLError(CE_Failure, CPLE_NotSupported,
               "MapDB: %s: points are not added to an existing data base through GDAL; write it "
               "anew with ogr2ogr -overwrite, or add a point file with a builder's ANOTHER FILE",
               info_.paths.index.c_str());
    }
    return OGRERR_FAILURE;
  }
  std::uint64_t refused() const noexcept { return refused_; }

  int TestCapability(const char* capability) override {
    // Must keep the same condition as GetFeatureCount, which is fast only without filters.
    if (EQUAL(capability, OLCFastFeatureCount)) {
      return m_poFilterGeom == nullptr && m_poAttrQuery == nullptr;
    }
    return EQUAL(capability, OLCRandomRead) || EQUAL(capability, OLCFastGetExtent) ||
           EQUAL(capability, OLCStringsAsUTF8);
  }

 private:
  // The next point, skipped by its coordinates alone when it lies outside the spatial
  // filter's envelope.
  OGRFeature* GetNextRawFeature() {
    PointEntry point;
    while (next_point(point)) {
      if (m_poFilterGeom != nullptr) {
        const double x = drawing_x(info_.variant, point.latitude_or_x, point.longitude_or_y);
        const double y = drawing_y(info_.variant, point.latitude_or_x, point.longitude_or_y);
        const OGREnvelope& box = m_sFilterEnvelope;
        // Points on the edge of the box are kept. This is only a first sieve that saves building
        // features; the GetNextFeature made by the macro applies the exact geometry and the
        // attribute query.
        if (x < box.MinX || x > box.MaxX || y < box.MinY || y > box.MaxY) continue;
      }
      return make_feature(point);
    }
    return nullptr;
  }

  // The next point both files hold; findings are passed on as warnings, the first of a pass
  // in full and the number of the rest at its end.
  bool next_point(PointEntry& point) {
    if (next_ordinal_ > info_.available) {
      report_further_problems();
      return false;
    }
    if (!reader_ && !start_reading()) return false;
    try {
      if (!reader_->next_point(point) || !point.has_coordinates) {
        // Marks the pass as over, so that later calls do not go back to the reader until
        // ResetReading.
        next_ordinal_ = info_.available + 1;
        return false;
      }
    } catch (const std::exception& e) {
      // Exceptions stop here and become GDAL errors, as callers of a layer expect a null feature
      // and not a throw.
      CPLError(CE_Failure, CPLE_FileIO, "MapDB: %s", e.what());
      next_ordinal_ = info_.available + 1;
      return false;
    }
    ++next_ordinal_;
    return true;
  }

  bool start_reading() {
    problems_ = 0;
    try {
      // The callback captures `this`, so the reader must not outlive the layer; as a member it
      // cannot.
      reader_ = std::make_unique<MapDatabaseReader>(
          vsi_file_system(), info_.paths.index, info_.paths.coordinates, info_.variant,
          [this](const Finding& finding) {
            // Those of the header records were reported when the data base was opened.
            const std::uint64_t header = finding.file == DatabaseFile::Index ? 1 : 5;
            // The header is record 1 of the index file and records 1 to 5 of the coordinate file,
            // so findings count from index record 2 and coordinate record 6, those of the first
            // point.
            if (finding.kind != FindingKind::Problem || finding.record <= header) return;
            if (problems_++ == 0) {
              CPLError(CE_Warning, CPLE_AppDefined, "MapDB: %s",
                       finding_place(finding, info_.paths.index, info_.paths.coordinates).c_str());
            }
          });
    } catch (const std::exception& e) {
      CPLError(CE_Failure, CPLE_FileIO, "MapDB: %s", e.what());
      next_ordinal_ = info_.available + 1;
      return false;
    }
    return true;
  }

  void report_further_problems() {
    // The first problem was already told in full: 4 problems give "3 further", and a single one
    // gives nothing more.
    if (problems_ > 1) {
      CPLError(CE_Warning, CPLE_AppDefined,
               "MapDB: %llu further problems in %s (mapdbdump --check lists them)",
               static_cast<unsigned long long>(problems_ - 1), info_.paths.index.c_str());
    }
    // Calls after the end come here again; the zero keeps the warning from being repeated.
    problems_ = 0;
  }

  OGRFeature* make_feature(const PointEntry& point) {
    auto* feature = new OGRFeature(definition_);
    // The ordinal is the feature ID, so that GetFeature finds the same point by it.
    feature->SetFID(static_cast<GIntBig>(point.ordinal));
    feature->SetField(0, static_cast<double>(point.identifier));
    feature->SetField(1, static_cast<double>(point.code));
    feature->SetField(2, static_cast<double>(point.first));
    feature->SetField(3, static_cast<double>(point.last));
    auto* geometry =
        new OGRPoint(drawing_x(info_.variant, point.latitude_or_x, point.longitude_or_y),
                     drawing_y(info_.variant, point.latitude_or_x, point.longitude_or_y));
    geometry->assignSpatialReference(definition_->GetGeomFieldDefn(0)->GetSpatialRef());
    // The feature takes ownership of the geometry, and the caller that of the feature.
    feature->SetGeometryDirectly(geometry);
    return feature;
  }

  DatabaseInfo info_;
  std::uint64_t refused_ = 0;  // the features offered to be added
  OGRFeatureDefn* definition_;
  std::unique_ptr<MapDatabaseReader> reader_;
  // Ordinal of the point to be read next; info_.available + 1 means the pass is over.
  std::uint64_t next_ordinal_ = 1;
  std::uint64_t problems_ = 0;
  PositionedFile index_file_;
  PositionedFile coordinate_file_;
};

}  // namespace

// Gives 0 for a null pointer and for a layer of another class.
std::uint64_t refused_additions(OGRLayer* points) {
  const auto* layer = dynamic_cast<const PointLayer*>(points);
  return layer != nullptr ? layer->refused() : 0;
}

// PointLayer is local to this file, so callers hold it as a plain OGRLayer and reach its count
// through refused_additions.
std::unique_ptr<OGRLayer> make_point_layer(const DatabaseInfo& info, OGRSpatialReference* srs,
                                           char** metadata) {
  return std::make_unique<PointLayer>(info, srs, metadata);
}

}  // namespace mapdb::gdal
