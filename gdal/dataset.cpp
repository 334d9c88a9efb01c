// The dataset of a data base: opened for reading (and, in update mode, to be written anew
// once its points are deleted), or created to be written from one point layer.

#include "cpl_string.h"
#include "gdal/mapdb_gdal.h"
#include "gdal/name_lock.h"
#include "gdal/reference_file.h"
#include "gdal/text_codec.h"
#include "gdal/vsi_file_system.h"
#include "gdal/write_layers.h"

namespace mapdb::gdal {

namespace {

// Why a new data base cannot be written under those names; "" when it can. The name is free
// when neither file exists, or when its index holds only what a writer stopped early leaves.
std::string refusal_to_create(const DatabasePaths& paths) {
  if (!file_exists(paths.index)) {
    VSIStatBufL stat;
    if (VSIStatL(paths.index.c_str(), &stat) == 0) {
      return paths.index + " exists and is no file: it is not written over";
    }
    // Putting the new files in place moves an existing coordinate file aside and removes it at the
    // end, so a stray one has to stop the creation here.
    if (file_exists(paths.coordinates)) {
      return paths.coordinates + " exists without its index file " + paths.index +
             ": it is not written over (remove it first)";
    }
    return "";
  }
  std::string held;
  // The lock returned is a temporary, let go as soon as this condition is evaluated: it only tells
  // whether another writer is at work now. As the index was found above, the release does not
  // count it as made here and leaves it, even when it is empty.
  if (!NameLock::take(paths, held)) return paths.index + ": " + held;
  if (index_left_unfinished(paths.index)) return "";
  if (has_database_header(paths.index)) {
    return paths.index +
           " exists: give -overwrite to write the data base anew (one that cannot be opened "
           "is not written over)";
  }
  return paths.index +
         " exists and is not a map data base: it is not written over (remove it "
         "first)";
}

}  // namespace

MapDbDataset* MapDbDataset::create(const std::string& name, char** options) {
  const DatabasePaths paths = paths_to_create(name);
  if (const std::string refusal = refusal_to_create(paths); !refusal.empty()) {
    CPLError(CE_Failure, CPLE_AppDefined, "MapDB: %s", refusal.c_str());
    return nullptr;
  }
  // Only the check counts here and the settings are dropped: a bad creation option fails before a
  // dataset exists. create_point_layer works them out again, with the layer's own options beside
  // these.
  if (!write_settings(options, nullptr)) return nullptr;
  auto* dataset = new MapDbDataset();
  dataset->paths_ = paths;
  dataset->writable_ = true;
  dataset->creation_options_ = CSLDuplicate(options);
  return dataset;
}

MapDbDataset::~MapDbDataset() {
  // Comes before the two releases, because the close may still write the data base and hands
  // kept_reference_ to the new point layer. Its result is lost here, so a failure shows only in
  // the GDAL errors raised.
  close_dataset();
  CSLDestroy(creation_options_);
  if (kept_reference_ != nullptr) kept_reference_->Release();
}

OGRLayer* MapDbDataset::GetLayer(int index) {
  if (index < 0 || index >= GetLayerCount()) return nullptr;
  return layers_[static_cast<std::size_t>(index)].get();
}

char** MapDbDataset::GetFileList() {
  char** files = CSLAddString(nullptr, paths_.index.c_str());
  files = CSLAddString(files, paths_.coordinates.c_str());
  if (const std::string sidecar = existing_reference(paths_); !sidecar.empty()) {
    files = CSLAddString(files, sidecar.c_str());
  }
  return files;
}

int MapDbDataset::TestCapability(const char* capability) {
  // A point layer and a sheet: another layer while one of them is missing.
  if (EQUAL(capability, ODsCCreateLayer)) {
    // Only layers made since the opening count: an opened data base that still shows its points
    // and sheet answers yes, as new layers take the place of those read.
    return writable_ && (writer_ == nullptr || sheet_ == nullptr);
  }
  if (EQUAL(capability, ODsCDeleteLayer) || EQUAL(capability, ODsCTransactions)) {
    return writable_;
  }
  return FALSE;
}

OGRErr MapDbDataset::DeleteLayer(int index) {
  const auto refuse = [&](const char* message) {
    CPLError(CE_Failure, CPLE_NotSupported, "MapDB: %s: %s", paths_.index.c_str(), message);
    return OGRERR_FAILURE;
  };
  if (!writable_) return refuse("opened for reading only: no layer is deleted");
  if (index < 0 || index >= GetLayerCount()) return refuse("no such layer");
  OGRLayer* layer = layers_[static_cast<std::size_t>(index)].get();
  if (layer == writer_) {
    // A new point layer dropped from an opened data base leaves points_deleted_ as
    // drop_read_layers set it, so the close then writes the data base without points rather than
    // keeping the old ones.
    writer_->abandon();
    writer_ = nullptr;
  }
  if (layer == sheet_) sheet_ = nullptr;
  if (layer == read_points_) {
    // The data base is written anew when the dataset is closed; its files are replaced only
    // when that succeeds.
    points_deleted_ = true;
    read_points_ = nullptr;
  }
  if (layer == read_sheet_) {
    // Written anew at the close: the corners then come from a new sheet layer, else from
    // the extent of the points.
    sheet_deleted_ = true;
    read_sheet_ = nullptr;
  }
  // Destroys the layer, which is why each plain pointer to it was cleared above. Later layers move
  // down by one: after deleting 0, the former 1 is 0.
  layers_.erase(layers_.begin() + index);
  return OGRERR_NONE;
}

void MapDbDataset::drop_read_layers() {
  for (OGRLayer* layer : {read_points_, read_sheet_}) {
    for (std::size_t i = 0; i < layers_.size(); ++i) {
      if (layers_[i].get() == layer) layers_.erase(layers_.begin() + static_cast<long>(i));
    }
  }
  read_points_ = nullptr;
  read_sheet_ = nullptr;
  points_deleted_ = opened_ != nullptr;
}

OGRLayer* MapDbDataset::ICreateLayer(const char* name, OGRSpatialReference* srs,
                                     OGRwkbGeometryType type, char** options) {
  if (!writable_) {
    CPLError(CE_Failure, CPLE_NotSupported, "MapDB: %s: opened for reading only",
             paths_.index.c_str());
    return nullptr;
  }
  if (is_sheet_layer(name, type)) return create_sheet_layer(name);
  return create_point_layer(name, srs, type, options);
}

OGRLayer* MapDbDataset::create_sheet_layer(const char* name) {
  if (sheet_ != nullptr) {
    CPLError(CE_Failure, CPLE_NotSupported, "MapDB: %s: a data base has one sheet",
             paths_.index.c_str());
    return nullptr;
  }
  // A new sheet takes the place of the one read.
  for (std::size_t i = 0; i < layers_.size() && read_sheet_ != nullptr; ++i) {
    if (layers_[i].get() == read_sheet_) {
      layers_.erase(layers_.begin() + static_cast<long>(i));
      read_sheet_ = nullptr;
      // Makes the close write the data base anew even when no point layer is created: the old
      // points are then copied and the new sheet's ring is used.
      sheet_deleted_ = true;
    }
  }
  auto layer = std::make_unique<SheetWriteLayer>(name);
  sheet_ = layer.get();
  layers_.push_back(std::move(layer));
  return sheet_;
}

OGRLayer* MapDbDataset::create_point_layer(const char* name, OGRSpatialReference* srs,
                                           OGRwkbGeometryType type, char** options) {
  const auto refuse = [&](const std::string& message) -> OGRLayer* {
    CPLError(CE_Failure, CPLE_NotSupported, "MapDB: %s: layer %s %s", paths_.index.c_str(), name,
             message.c_str());
    return nullptr;
  };
  // Flattening takes off Z and M, so 3D points pass. An unknown type passes too, since what it
  // holds shows only as features arrive.
  const OGRwkbGeometryType flat = wkbFlatten(type);
  if (flat != wkbPoint && flat != wkbUnknown) {
    return refuse(std::string("has ") + OGRGeometryTypeToName(type) +
                  " geometries: a map data base holds points only");
  }
  if (writer_ != nullptr) {
    return refuse("is a second point layer: a map data base holds one (choose one source layer)");
  }
  const std::optional<WriteSettings> settings = write_settings(creation_options_, options);
  if (!settings) return nullptr;
  if (settings->variant == MapVariant::Geographic && srs != nullptr && srs->IsProjected()) {
    const char* projection = srs->GetName();
    return refuse(std::string("has a projected reference system (") +
                  (projection != nullptr ? projection : "unnamed") +
                  ") and a geographic data base holds degrees: reproject it (ogr2ogr -t_srs "
                  "EPSG:4326), or write a planar data base (-lco VARIANT=XY)");
  }
  if (opened_ && !points_deleted_) {
    // ogr2ogr -overwrite with a layer of another name than "points" deletes nothing first.
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s: written anew from layer %s (points are not added to an existing data "
             "base)",
             paths_.index.c_str(), name);
  }
  // Comes after the last refusal: a layer turned down above leaves the layers read, and with them
  // the data base, as they were.
  drop_read_layers();
  auto layer = std::make_unique<PointWriteLayer>(name, srs, type, *settings, paths_);
  layer->set_may_replace(opened_ != nullptr);
  // A transaction can start before the layer exists, when StartTransaction finds no writer to
  // tell; the layer has to join it here, or its points would not wait for the commit.
  if (in_transaction_) layer->begin_transaction();
  writer_ = layer.get();
  layers_.push_back(std::move(layer));
  return writer_;
}

OGRErr MapDbDataset::StartTransaction(int) {
  if (!writable_) {
    CPLError(CE_Failure, CPLE_NotSupported, "MapDB: %s: opened for reading only",
             paths_.index.c_str());
    return OGRERR_UNSUPPORTED_OPERATION;
  }
  if (in_transaction_) {
    CPLError(CE_Failure, CPLE_AppDefined, "MapDB: a transaction is under way already");
    return OGRERR_FAILURE;
  }
  in_transaction_ = true;
  if (writer_ != nullptr) writer_->begin_transaction();
  return OGRERR_NONE;
}

OGRErr MapDbDataset::CommitTransaction() {
  if (!in_transaction_) {
    CPLError(CE_Failure, CPLE_AppDefined, "MapDB: no transaction is under way");
    return OGRERR_FAILURE;
  }
  // Cleared before the writer is asked, so a failed commit ends the transaction as well: a
  // rollback after it is refused and a new one can start.
  in_transaction_ = false;
  if (writer_ != nullptr && !writer_->commit_transaction()) return OGRERR_FAILURE;
  return OGRERR_NONE;
}

OGRErr MapDbDataset::RollbackTransaction() {
  if (!in_transaction_) {
    CPLError(CE_Failure, CPLE_AppDefined, "MapDB: no transaction is under way");
    return OGRERR_FAILURE;
  }
  in_transaction_ = false;
  if (writer_ != nullptr) writer_->rollback_transaction();
  return OGRERR_NONE;
}

bool MapDbDataset::write_anew_without_points() {
  WriteSettings settings;
  settings.variant = opened_->variant;
  settings.title = title_to_utf8(opened_->title);
  if (!sheet_deleted_) settings.corners = corners_text(opened_->variant, opened_->corners);
  // A layer of its own, outside layers_: it is given no feature and finished at once, which writes
  // a data base with zero points.
  PointWriteLayer empty("points", kept_reference_, wkbPoint, settings, paths_);
  empty.set_may_replace(true);
  return empty.finish(sheet_ != nullptr ? sheet_->ring() : std::nullopt);
}

bool MapDbDataset::write_anew_with_its_points() {
  WriteSettings settings;
  settings.variant = opened_->variant;
  settings.title = title_to_utf8(opened_->title);
  if (sheet_ == nullptr || !sheet_->ring()) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s: written anew without its sheet: the corners are the extent of the "
             "points",
             paths_.index.c_str());
  }
  PointWriteLayer copy("points", kept_reference_, wkbPoint, settings, paths_);
  copy.set_may_replace(true);
  // Filters the user left on the layer would hide points from the loop, and the new data base
  // would lose them; reading also has to start at the first point, wherever it stood.
  read_points_->SetSpatialFilter(nullptr);
  read_points_->SetAttributeFilter(nullptr);
  read_points_->ResetReading();
  while (OGRFeature* feature = read_points_->GetNextFeature()) {
    const OGRErr result = copy.CreateFeature(feature);
    // Freed before the result is looked at, so that a failure does not leak the feature. The
    // return then skips finish, and the old files are not replaced.
    OGRFeature::DestroyFeature(feature);
    if (result != OGRERR_NONE) return false;
  }
  read_points_->ResetReading();
  return copy.finish(sheet_ != nullptr ? sheet_->ring() : std::nullopt);
}

CPLErr MapDbDataset::close_dataset() {
  if (closed_) return CE_None;
  // Set before the work: a second call would find the writer gone but points_deleted_ still set,
  // and would write an empty data base over the new one.
  closed_ = true;
  CPLErr result = CE_None;
  // A run that ends with a rollback, or with a transaction still open, was stopped (ogr2ogr
  // stopping on an error): nothing is written, and the close says so.
  if (writer_ != nullptr && writer_->stopped()) {
    CPLError(CE_Failure, CPLE_AppDefined, "MapDB: %s: the data base is not written: %s",
             paths_.index.c_str(),
             writer_->stopped_in_transaction()
                 ? "a transaction was still open (commit it to keep its points)"
                 : "the last transaction was rolled back and nothing followed it (a run "
                   "stopped on an error)");
    writer_->abandon();
    result = CE_Failure;
  } else if (writer_ != nullptr) {
    // Asked before points_deleted_, because a new point layer in an opened data base sets both:
    // the other order would write it empty and lose the new points.
    if (!writer_->finish(sheet_ != nullptr ? sheet_->ring() : std::nullopt)) result = CE_Failure;
  } else if (points_deleted_) {
    if (!write_anew_without_points()) result = CE_Failure;
  } else if (sheet_deleted_ && read_points_ != nullptr) {
    // When neither flag is set and there is no writer, no branch is taken: an opened data base
    // that was only read keeps its files untouched.
    if (!write_anew_with_its_points()) result = CE_Failure;
  }
  if (read_points_ != nullptr) {
    // Has to come before layers_ is cleared, which destroys the layer read_points_ points to.
    // After a new point layer took over, the pointer is null and nothing is counted.
    if (const std::uint64_t refused = refused_additions(read_points_)) {
      // Also under ogr2ogr -skipfailures: the run did not do what it was asked.
      CPLError(CE_Failure, CPLE_AppDefined,
               "MapDB: %s: %llu %s not added (see the first error); the data base is as it was",
               paths_.index.c_str(), static_cast<unsigned long long>(refused),
               refused == 1 ? "feature was" : "features were");
      result = CE_Failure;
    }
  }
  layers_.clear();
  writer_ = nullptr;
  sheet_ = nullptr;
  return result;
}

}  // namespace mapdb::gdal
