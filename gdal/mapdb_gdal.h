#pragma once
// The map data base as a GDAL vector dataset: the layers "points" and "sheet" read through
// the project's data base reader, and a point layer written through the data base fill the
// builders use.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdal/database_paths.h"
#include "gdal_priv.h"
#include "mapdb/map_database.h"
#include "ogrsf_frmts.h"

namespace mapdb::gdal {

inline constexpr const char* kDriverName = "MapDB";

// What a read dataset knows of its data base once the header is read.
struct DatabaseInfo {
  DatabasePaths paths;
  MapVariant variant = MapVariant::Geographic;
  std::string title;  // as stored, one byte a character
  CornerTable corners{};
  std::uint64_t counted = 0;    // the header's point count
  std::uint64_t available = 0;  // of them, the points both files hold
};

class MapDbDataset final : public GDALDataset {
 public:
  // A data base opened for reading (and, in update mode, to be written anew): nullptr, with a
  // GDAL error, when it cannot be read.
  static MapDbDataset* open_for_reading(const DatabasePaths& paths, GDALOpenInfo* info);
  // A new data base to write; refused when one of its files exists.
  static MapDbDataset* create(const std::string& name, char** options);
  ~MapDbDataset() override;

  int GetLayerCount() override { return static_cast<int>(layers_.size()); }
  OGRLayer* GetLayer(int index) override;
  int TestCapability(const char* capability) override;
  char** GetFileList() override;
  OGRErr DeleteLayer(int index) override;
  OGRLayer* ICreateLayer(const char* name, OGRSpatialReference* srs, OGRwkbGeometryType type,
                         char** options) override;
  // The data base is put in place when the dataset is closed. A transaction's points wait
  // until it is committed; a rollback throws them away, and only them. A dataset closed right
  // after a rollback, or with a transaction open, was stopped on an error (ogr2ogr stopping):
  // it writes nothing, and its close fails.
  OGRErr StartTransaction(int force) override;
  OGRErr CommitTransaction() override;
  OGRErr RollbackTransaction() override;

 private:
  MapDbDataset() = default;
  OGRLayer* create_sheet_layer(const char* name);
  OGRLayer* create_point_layer(const char* name, OGRSpatialReference* srs, OGRwkbGeometryType type,
                               char** options);
  // The layers of the data base opened give way to the data base written anew.
  void drop_read_layers();
  // An opened data base whose points were deleted, written anew with its title and corners.
  bool write_anew_without_points();
  // An opened data base whose sheet was deleted, written anew with its points.
  bool write_anew_with_its_points();
  // Finishes a data base being written: the last step, when the dataset is closed.
  CPLErr close_dataset();

  std::vector<std::unique_ptr<OGRLayer>> layers_;
  std::unique_ptr<DatabaseInfo> opened_;  // the data base opened, if one was
  OGRLayer* read_points_ = nullptr;
  OGRLayer* read_sheet_ = nullptr;
  OGRSpatialReference* kept_reference_ = nullptr;  // the sidecar's, for a data base written anew
  DatabasePaths paths_;
  char** creation_options_ = nullptr;
  bool writable_ = false;
  bool points_deleted_ = false;  // the opened data base's points are to be written anew
  bool sheet_deleted_ = false;   // its sheet is to be given anew
  class PointWriteLayer* writer_ = nullptr;
  class SheetWriteLayer* sheet_ = nullptr;
  bool in_transaction_ = false;
  bool closed_ = false;
};

// The read layers.
std::unique_ptr<OGRLayer> make_point_layer(const DatabaseInfo& info, OGRSpatialReference* srs,
                                           char** metadata);
std::unique_ptr<OGRLayer> make_sheet_layer(const DatabaseInfo& info, OGRSpatialReference* srs);
// How many features the point layer read was asked to add (and refused).
std::uint64_t refused_additions(OGRLayer* points);

}  // namespace mapdb::gdal
