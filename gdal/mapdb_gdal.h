#pragma once
// The map data base as a GDAL vector dataset: the layers "points" and "sheet" read through
// the project's data base reader, and a point layer written through the data base fill the
// builders use.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdal_priv.h"
#include "mapdb/map_database.h"
#include "ogrsf_frmts.h"

namespace mapdb::gdal {

inline constexpr const char* kDriverName = "MapDB";

// The two file names of a data base named by either of them.
struct DatabasePaths {
  std::string index;
  std::string coordinates;
};
// Nullopt when the name does not end in .NDX or .LSF (in any case).
std::optional<DatabasePaths> paths_of(const std::string& name);

// What a read dataset knows of its data base once the header is read.
struct DatabaseInfo {
  DatabasePaths paths;
  MapVariant variant = MapVariant::Geographic;
  std::string title;  // as stored, one byte a character
  CornerTable corners{};
  std::uint64_t counted = 0;    // the header's point count
  std::uint64_t available = 0;  // of them, the points both files hold
};

// The VARIANT option: GEO (or GEOGRAPHIC) or XY (or PLANAR), any case. False, with a GDAL
// error, for any other value; `variant` is left alone when no value is given.
bool variant_option(const char* given, std::optional<MapVariant>& variant);

class MapDbDataset final : public GDALDataset {
 public:
  // A data base opened for reading: nullptr, with a GDAL error, when it cannot be read.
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

 private:
  MapDbDataset() = default;
  // Finishes a data base being written: the last step, when the dataset is closed.
  CPLErr close_dataset();

  std::vector<std::unique_ptr<OGRLayer>> layers_;
  DatabasePaths paths_;
  char** creation_options_ = nullptr;
  bool writable_ = false;
  bool replacing_ = false;  // an existing data base whose layers were deleted, to be written anew
  class PointWriteLayer* writer_ = nullptr;
  class SheetWriteLayer* sheet_ = nullptr;
  bool refused_ = false;  // a layer was refused: nothing is written
  bool closed_ = false;
};

// The read layers.
std::unique_ptr<OGRLayer> make_point_layer(const DatabaseInfo& info, OGRSpatialReference* srs,
                                           char** metadata);
std::unique_ptr<OGRLayer> make_sheet_layer(const DatabaseInfo& info, OGRSpatialReference* srs);

}  // namespace mapdb::gdal
