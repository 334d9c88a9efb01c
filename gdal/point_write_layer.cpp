// The point layer of a data base being written.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "cpl_string.h"
#include "gdal/name_lock.h"
#include "gdal/reference_file.h"
#include "gdal/text_codec.h"
#include "gdal/vsi_file_system.h"
#include "gdal/write_layers.h"
#include "mapdb/coordinates.h"
#include "mapdb/database_name.h"
#include "mapdb/file_real.h"
#include "mapdb/real_text.h"
#include "services/errors/runtime_error.h"

namespace mapdb::gdal {
namespace {

// The largest point count: the last coordinate record, after the five header records, must
// stay exact as a 4-byte real. The fill refuses a point past it too, told here in words.
constexpr auto kMostPoints = static_cast<std::uint64_t>(kLastExactRecordNumber) - 5;
// 2^24 is 16777216, the last whole number up to which a 4-byte real skips none; less the five
// header records that leaves 16777211. The message in store() spells the number out, so both
// change together.
static_assert(kMostPoints == 16777211);

// A feature as its FID names it, else as the how-manieth of the layer it is.
std::string feature_name(OGRFeature* feature, std::uint64_t offered, const std::string& layer) {
  // The offered count includes the features refused before, so the number is the place in the
  // source and not among the points written.
  if (feature->GetFID() != OGRNullFID) return "feature " + std::to_string(feature->GetFID());
  return "feature number " + std::to_string(offered) + " of layer " + layer;
}

// GeoPackage gives a layer without a reference one of these two, which mean none.
bool is_no_reference(const OGRSpatialReference* srs) {
  const char* name = srs != nullptr ? srs->GetName() : nullptr;
  return srs == nullptr || (name != nullptr && (EQUAL(name, "Undefined geographic SRS") ||
                                                EQUAL(name, "Undefined Cartesian SRS")));
}

OGREnvelope drawing_box(MapVariant variant, const CornerTable& corners) {
  OGREnvelope box;
  // A new OGREnvelope is empty, so the first Merge sets it and the order of the corners does not
  // matter.
  for (const auto& [a, b] : corners) box.Merge(drawing_x(variant, a, b), drawing_y(variant, a, b));
  return box;
}

}  // namespace

// A planar value as its 4-byte real keeps it, and the largest change so far that rounding made.
double as_4_byte_real(double x, double& largest_change) {
  // Between 2^22 and 2^23 a float steps by 0.5, so 4500000.3 becomes 4500000.5 and the change is
  // 0.2. The value must be known to fit a float before it comes here, as point_of() and
  // final_corners() make sure.
  const double stored = static_cast<float>(x);
  largest_change = std::max(largest_change, std::fabs(stored - x));
  return stored;
}

PointWriteLayer::PointWriteLayer(const std::string& name, const OGRSpatialReference* srs,
                                 OGRwkbGeometryType type, WriteSettings settings,
                                 DatabasePaths paths)
    : WriteOnlyLayer(name, type), settings_(std::move(settings)), paths_(std::move(paths)) {
  if (is_no_reference(srs)) srs = nullptr;
  const bool geographic = srs != nullptr && srs->IsGeographic();
  variant_ = settings_.variant.value_or(geographic ? MapVariant::Geographic : MapVariant::Planar);
  if (srs != nullptr) {
    // As GDAL's own drivers do it: the layer's points are X = longitude, Y = latitude,
    // whatever axis order the caller's reference object had.
    srs_ = srs->Clone();
    srs_->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    definition_->GetGeomFieldDefn(0)->SetSpatialRef(srs_);
  }
}

// A layer destroyed before finish() has succeeded leaves no partial files behind. After success
// they already bear their final names and must not be touched.
PointWriteLayer::~PointWriteLayer() {
  if (!finished_) abandon();
  if (srs_ != nullptr) srs_->Release();
}

OGRErr PointWriteLayer::ICreateFeature(OGRFeature* feature) {
  if (failed_ || finished_) {
    // Said once: under ogr2ogr -skipfailures every later feature comes here.
    if (!said_abandoned_) {
      CPLError(CE_Failure, CPLE_AppDefined,
               "MapDB: %s: the data base was abandoned after the error above; no further point "
               "is written",
               paths_.index.c_str());
    }
    said_abandoned_ = true;
    return OGRERR_FAILURE;
  }
  ++offered_;
  if (const std::string missing = missing_field(feature); !missing.empty()) return refuse(missing);
  std::string reason;
  const std::optional<StoredPoint> point = point_of(feature, reason);
  if (!point)
    return refuse_feature(feature_name(feature, offered_, definition_->GetName()), reason);
  rolled_back_last_ = false;
  if (in_transaction_) {
    if (points() >= kMostPoints) {
      return refuse("more than 16,777,211 points: a map data base holds no more");
    }
    waiting_.push_back(*point);
    feature->SetFID(static_cast<GIntBig>(points()));
    return OGRERR_NONE;
  }
  const OGRErr result = store(*point);
  if (result == OGRERR_NONE) feature->SetFID(static_cast<GIntBig>(written_));
  return result;
}

bool PointWriteLayer::commit_transaction() {
  in_transaction_ = false;
  std::vector<StoredPoint> points = std::move(waiting_);
  waiting_.clear();
  for (const StoredPoint& point : points) {
    if (store(point) != OGRERR_NONE) return false;
  }
  return true;
}

void PointWriteLayer::rollback_transaction() noexcept {
  in_transaction_ = false;
  rolled_back_last_ = true;
  waiting_.clear();
}

std::optional<PointWriteLayer::StoredPoint> PointWriteLayer::point_of(OGRFeature* feature,
                                                                      std::string& reason) {
  StoredPoint point;
  if (!geometry_of(feature, point, reason) || !identifier_of(feature, point, reason) ||
      !code_of(feature, point, reason)) {
    return std::nullopt;
  }
  const std::pair<const char*, double> values[] = {
      {variant_ == MapVariant::Geographic ? "latitude" : "X", point.latitude_or_x},
      {variant_ == MapVariant::Geographic ? "longitude" : "Y", point.longitude_or_y},
      {"identifier", point.identifier},
      {"code", point.code}};
  for (const auto& [name, value] : values) {
    // Checked also as the 4-byte real it becomes: that may round up to 2^127.
    if (!is_encodable(value) || !is_encodable(static_cast<float>(value))) {
      reason = std::string("the ") + name + " " + real_text(value) +
               " cannot be stored (a value must be below 2^127 in magnitude)";
      return std::nullopt;
    }
  }
  if (variant_ == MapVariant::Geographic) {
    // Degrees beyond the globe are no place: most often projected values given as degrees.
    const std::pair<const char*, double> limits[] = {{"latitude", 90.0}, {"longitude", 180.0}};
    const double given[] = {point.latitude_or_x, point.longitude_or_y};
    for (int i = 0; i < 2; ++i) {
      if (std::fabs(given[i]) > limits[i].second) {
        reason = std::string("the ") + limits[i].first + " " + real_text(given[i]) +
                 " is outside -" + real_text(limits[i].second) + " to " +
                 real_text(limits[i].second) + " degrees";
        return std::nullopt;
      }
    }
  }
  if (variant_ == MapVariant::Planar) {
    point.latitude_or_x = as_4_byte_real(point.latitude_or_x, point.planar_change);
    point.longitude_or_y = as_4_byte_real(point.longitude_or_y, point.planar_change);
  }
  return point;
}

bool PointWriteLayer::geometry_of(OGRFeature* feature, StoredPoint& point, std::string& reason) {
  const OGRGeometry* geometry = feature->GetGeometryRef();
  if (geometry == nullptr || wkbFlatten(geometry->getGeometryType()) != wkbPoint ||
      geometry->IsEmpty()) {
    reason = (geometry == nullptr ? std::string("no geometry")
                                  : std::string("a ") + geometry->getGeometryName() +
                                        (geometry->IsEmpty() ? " that is empty" : "")) +
             ": a map data base holds points only";
    return false;
  }
  const auto* given = geometry->toPoint();
  if (given->Is3D() || given->IsMeasured()) z_dropped_ = true;
  point.latitude_or_x = given->getX();
  point.longitude_or_y = given->getY();
  if (variant_ == MapVariant::Geographic) std::swap(point.latitude_or_x, point.longitude_or_y);
  return true;
}

OGRErr PointWriteLayer::store(const StoredPoint& point) {
  if (written_ >= kMostPoints) {
    return refuse("more than 16,777,211 points: a map data base holds no more");
  }
  // The files are made with the first point; for a layer without points finish() makes them.
  if (!fill_ && !open_files()) return OGRERR_FAILURE;
  const auto identifier = static_cast<float>(point.identifier);
  const auto code = static_cast<float>(point.code);
  try {
    // The code goes before the identifier here, the reverse of their order in the feature's
    // fields.
    fill_->append_point(point.latitude_or_x, point.longitude_or_y, code, identifier);
  } catch (const RuntimeError& e) {
    return refuse(e.what());
  }
  // Nothing is counted until the append has succeeded, so written_ is also the ordinal of the last
  // point stored.
  ++written_;
  largest_planar_change_ = std::max(largest_planar_change_, point.planar_change);
  // The float is compared as a double, so any rounding shows: 16777217 becomes 16777216. The first
  // such pair is kept as the example for the warning at the end.
  if (identifier != point.identifier && !identifier_rounded_) {
    identifier_rounded_ = std::pair{point.identifier, identifier};
  }
  if (code != point.code && !code_rounded_) code_rounded_ = std::pair{point.code, code};
  // Kept in drawing axes, x before y in both variants; final_corners() makes the corners from it
  // when nothing else gives them.
  extent_.Merge(drawing_x(variant_, point.latitude_or_x, point.longitude_or_y),
                drawing_y(variant_, point.latitude_or_x, point.longitude_or_y));
  note_outside_sheet(point);
  return OGRERR_NONE;
}

// The outer optional tells whether the corners were looked for, the inner one whether there are
// any. They are looked for once, at the first stored point, so layer metadata set later does not
// affect the count of points outside.
const std::optional<CornerTable>& PointWriteLayer::early_corners() {
  if (!early_corners_) {
    std::optional<CornerTable> corners;
    if (settings_.corners) {
      corners = parse_corners(variant_, *settings_.corners);
    } else {
      corners = metadata_corners();
    }
    if (corners) sheet_box_ = drawing_box(variant_, *corners);
    early_corners_ = corners;
  }
  return *early_corners_;
}

void PointWriteLayer::note_outside_sheet(const StoredPoint& point) {
  // This tests the inner optional; without corners sheet_box_ was never set and must not be used.
  if (!early_corners()) return;
  const double x = drawing_x(variant_, point.latitude_or_x, point.longitude_or_y);
  const double y = drawing_y(variant_, point.latitude_or_x, point.longitude_or_y);
  // Compared with the box around the corners, so a point on its edge counts as inside. Such points
  // are stored all the same and only counted for a warning.
  if (x < sheet_box_.MinX || x > sheet_box_.MaxX || y < sheet_box_.MinY || y > sheet_box_.MaxY) {
    ++outside_sheet_;
  }
}

// Ends the data base: with failed_ set, later features are turned away and finish() fails too.
// Callers that return bool ignore the result and return false themselves.
OGRErr PointWriteLayer::refuse(const std::string& message) {
  CPLError(CE_Failure, CPLE_AppDefined, "MapDB: %s: %s", paths_.index.c_str(), message.c_str());
  failed_ = true;
  abandon();
  return OGRERR_FAILURE;
}

// Leaves failed_ and the partial files alone, so the layer goes on with the next feature.
OGRErr PointWriteLayer::refuse_feature(const std::string& which, const std::string& reason) {
  CPLError(CE_Failure, CPLE_AppDefined, "MapDB: %s: %s is not written: %s", paths_.index.c_str(),
           which.c_str(), reason.c_str());
  return OGRERR_FAILURE;
}

void PointWriteLayer::abandon() noexcept {
  // The channels are closed and the session dropped before the files are removed, since some
  // systems do not delete an open file.
  channels_.close_quietly({kIndexChannel, kCoordinateChannel});
  fill_.reset();
  remove_partial_files();
}

void PointWriteLayer::remove_partial_files() noexcept {
  if (!partial_.index.empty()) remove_file(partial_.index);
  if (!partial_.coordinates.empty()) remove_file(partial_.coordinates);
  if (!partial_reference_.empty()) remove_file(partial_reference_);
  partial_ = {};
  partial_reference_.clear();
  if (lock_) lock_->release();
  lock_.reset();
}

bool PointWriteLayer::open_files() {
  // GDAL's memory files have folders only once they are made.
  if (paths_.index.rfind("/vsimem/", 0) == 0) make_folders(CPLGetPath(paths_.index.c_str()));
  // The name is locked before anything of this writer is written.
  std::string message;
  lock_ = NameLock::take(paths_, message);
  if (!lock_) {
    refuse(message);
    return false;
  }
  if (!may_replace_ && lock_->database_stood()) {
    refuse("another writer wrote a data base of this name meanwhile; it is not written over");
    return false;
  }
  remove_left_over_parts(paths_);
  // Fresh files beside the data base, to be put in place when they are whole; names taken
  // all the same are passed over.
  FileSystem& files = vsi_file_system();
  for (int attempt = 0; attempt < 1000 && partial_.index.empty(); ++attempt) {
    const std::string suffix = ".part" + std::to_string(attempt);
    const DatabasePaths names{paths_.index + suffix, paths_.coordinates + suffix};
    bool index_made = false;
    try {
      files.close(files.open(names.index, OpenMode::CreateNew));
      index_made = true;
      files.close(files.open(names.coordinates, OpenMode::CreateNew));
    } catch (const OsError& error) {
      // A file made here and not closed cleanly is removed all the same.
      if (index_made || error.code != EEXIST) remove_file(names.index);
      if (index_made && error.code != EEXIST) remove_file(names.coordinates);
      if (error.code == EEXIST) continue;
      refuse("cannot create " + (index_made ? names.coordinates : names.index) + ": " +
             std::strerror(error.code));
      return false;
    }
    partial_ = names;
  }
  if (partial_.index.empty()) {
    refuse("no free name for the files being written");
    return false;
  }
  try {
    fill_ = std::make_unique<FillSession>(channels_, files, variant_);
    // The name itself is locked above; the fill's own lock goes on its new files.
    fill_->open(DatabaseName{paths_.index, partial_.index, partial_.coordinates}, partial_.index);
    fill_->start(std::string(title_length(variant_), ' '), CornerTable{});
  } catch (const RuntimeError& e) {
    refuse(e.what());
    return false;
  }
  return true;
}

}  // namespace mapdb::gdal
