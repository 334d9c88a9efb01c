// The dataset of a data base: opened for reading (and, in update mode, to be written anew
// once its layers are deleted), or created to be written from one point layer.

#include <algorithm>

#include "cpl_string.h"
#include "cpl_vsi.h"
#include "gdal/mapdb_gdal.h"
#include "gdal/text_codec.h"
#include "gdal/write_layers.h"
#include "mapdb/findings.h"
#include "mapdb/map_database_reader.h"
#include "services/files/file_system.h"

namespace mapdb::gdal {
namespace {

std::uint64_t file_length(const std::string& name) {
  VSIStatBufL stat;
  if (VSIStatL(name.c_str(), &stat) != 0) return 0;
  return static_cast<std::uint64_t>(stat.st_size);
}

// The coordinate reference of a data base: the CRS open option, WGS 84 for a geographic data
// base without it, none for a planar one. False, with a GDAL error, for a CRS GDAL does not
// understand.
bool reference_of(MapVariant variant, const char* crs, OGRSpatialReference*& srs,
                  bool& datum_assumed) {
  srs = nullptr;
  datum_assumed = false;
  if (crs != nullptr && *crs != '\0') {
    srs = new OGRSpatialReference();
    // The option names a reference; it never makes GDAL read a file or the network.
    const char* const limits[] = {"ALLOW_NETWORK_ACCESS=NO", "ALLOW_FILE_ACCESS=NO", nullptr};
    if (srs->SetFromUserInput(crs, limits) != OGRERR_NONE) {
      srs->Release();
      srs = nullptr;
      CPLError(CE_Failure, CPLE_IllegalArg,
               "MapDB: CRS=%s is no coordinate reference GDAL understands", crs);
      return false;
    }
  } else if (variant == MapVariant::Geographic) {
    srs = new OGRSpatialReference();
    srs->SetWellKnownGeogCS("WGS84");
    datum_assumed = true;
  }
  if (srs != nullptr) srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return true;
}

}  // namespace

MapDbDataset* MapDbDataset::open_for_reading(const DatabasePaths& paths, GDALOpenInfo* info) {
  std::optional<MapVariant> variant;
  if (!variant_option(CSLFetchNameValue(info->papszOpenOptions, "VARIANT"), variant)) {
    return nullptr;
  }

  DatabaseInfo database;
  database.paths = paths;
  std::vector<std::string> findings;
  try {
    MapDatabaseReader reader(
        posix_file_system(), paths.index, paths.coordinates, variant, [&](const Finding& finding) {
          if (finding.kind == FindingKind::LeftOver) return;
          findings.push_back(finding_place(finding, paths.index, paths.coordinates));
        });
    if (!reader.points_readable()) {
      CPLError(CE_Failure, CPLE_OpenFailed, "MapDB: the points of %s cannot be read: %s",
               paths.index.c_str(), findings.empty() ? "" : findings.front().c_str());
      return nullptr;
    }
    database.variant = reader.variant();
    database.title = reader.title();
    database.corners = reader.corners();
    database.counted = static_cast<std::uint64_t>(reader.header().point_count);
  } catch (const DatabaseReadError& e) {
    CPLError(CE_Failure, CPLE_OpenFailed, "MapDB: %s%s", e.what(),
             e.failure() == ReadFailure::VariantUnknown ? "; give -oo VARIANT=GEO or XY" : "");
    return nullptr;
  } catch (const std::exception& e) {
    CPLError(CE_Failure, CPLE_OpenFailed, "MapDB: %s: %s", paths.index.c_str(), e.what());
    return nullptr;
  }
  for (const std::string& finding : findings) {
    CPLError(CE_Warning, CPLE_AppDefined, "MapDB: %s", finding.c_str());
  }

  // Points are offered as far as both files hold them; none past the end of a short file.
  const std::uint64_t index_records = file_length(paths.index) / kIndexRecordLength;
  const std::uint64_t coordinate_records =
      file_length(paths.coordinates) / coordinate_record_length(database.variant);
  database.available = std::min({database.counted, index_records > 0 ? index_records - 1 : 0,
                                 coordinate_records > 5 ? coordinate_records - 5 : 0});
  if (database.available < database.counted) {
    CPLError(CE_Warning, CPLE_AppDefined,
             "MapDB: %s is incomplete: the header counts %llu points, the files hold %llu",
             paths.index.c_str(), static_cast<unsigned long long>(database.counted),
             static_cast<unsigned long long>(database.available));
  }

  OGRSpatialReference* srs = nullptr;
  bool datum_assumed = false;
  if (!reference_of(database.variant, CSLFetchNameValue(info->papszOpenOptions, "CRS"), srs,
                    datum_assumed)) {
    return nullptr;
  }

  auto* dataset = new MapDbDataset();
  dataset->paths_ = paths;
  dataset->writable_ = info->eAccess == GA_Update;
  char** metadata = nullptr;
  metadata = CSLSetNameValue(metadata, "TITLE", title_to_utf8(database.title).c_str());
  metadata = CSLSetNameValue(metadata, "VARIANT",
                             database.variant == MapVariant::Geographic ? "GEO" : "XY");
  metadata = CSLSetNameValue(metadata, "CORNERS",
                             corners_text(database.variant, database.corners).c_str());
  if (datum_assumed) {
    const char* note =
        "The data base does not record its datum: reported as WGS 84. Give the datum with "
        "the open option CRS (for example CRS=EPSG:4267).";
    metadata = CSLSetNameValue(metadata, "DATUM", note);
    dataset->SetMetadataItem("DATUM", note);
  }
  dataset->layers_.push_back(make_point_layer(database, srs, metadata));
  dataset->layers_.push_back(make_sheet_layer(database, srs));
  CSLDestroy(metadata);
  if (srs != nullptr) srs->Release();
  return dataset;
}

MapDbDataset* MapDbDataset::create(const std::string& name, char** options) {
  DatabasePaths paths = paths_of(name).value_or(DatabasePaths{name + ".NDX", name + ".LSF"});
  for (const std::string& file : {paths.index, paths.coordinates}) {
    VSIStatBufL stat;
    if (VSIStatL(file.c_str(), &stat) == 0) {
      CPLError(CE_Failure, CPLE_AppDefined,
               "MapDB: %s exists: give -overwrite to write the data base anew", file.c_str());
      return nullptr;
    }
  }
  if (!write_settings(options, nullptr)) return nullptr;
  auto* dataset = new MapDbDataset();
  dataset->paths_ = paths;
  dataset->writable_ = true;
  dataset->replacing_ = true;
  dataset->creation_options_ = CSLDuplicate(options);
  return dataset;
}

MapDbDataset::~MapDbDataset() {
  close_dataset();
  CSLDestroy(creation_options_);
}

OGRLayer* MapDbDataset::GetLayer(int index) {
  if (index < 0 || index >= GetLayerCount()) return nullptr;
  return layers_[static_cast<std::size_t>(index)].get();
}

char** MapDbDataset::GetFileList() {
  char** files = CSLAddString(nullptr, paths_.index.c_str());
  return CSLAddString(files, paths_.coordinates.c_str());
}

int MapDbDataset::TestCapability(const char* capability) {
  if (EQUAL(capability, ODsCCreateLayer)) return writable_;
  if (EQUAL(capability, ODsCDeleteLayer)) return writable_;
  return FALSE;
}

OGRErr MapDbDataset::DeleteLayer(int index) {
  if (!writable_ || index < 0 || index >= GetLayerCount()) return OGRERR_FAILURE;
  OGRLayer* layer = layers_[static_cast<std::size_t>(index)].get();
  if (layer == writer_ || layer == sheet_) {
    CPLError(CE_Failure, CPLE_NotSupported, "MapDB: a layer being written cannot be deleted");
    return OGRERR_FAILURE;
  }
  // The data base is written anew; its files are replaced only when that succeeds.
  layers_.erase(layers_.begin() + index);
  replacing_ = true;
  return OGRERR_NONE;
}

OGRLayer* MapDbDataset::ICreateLayer(const char* name, OGRSpatialReference* srs,
                                     OGRwkbGeometryType type, char** options) {
  const auto refuse = [&](const std::string& message) -> OGRLayer* {
    CPLError(CE_Failure, CPLE_NotSupported, "MapDB: %s: %s", paths_.index.c_str(), message.c_str());
    refused_ = true;
    return nullptr;
  };
  if (!writable_) return refuse("opened for reading only");
  if (!replacing_) return refuse("the data base exists: give -overwrite to write it anew");
  if (is_sheet_layer(name, type)) {
    if (sheet_ != nullptr) return refuse("a data base has one sheet");
    auto layer = std::make_unique<SheetWriteLayer>(name);
    sheet_ = layer.get();
    layers_.push_back(std::move(layer));
    return sheet_;
  }
  const OGRwkbGeometryType flat = wkbFlatten(type);
  if (flat != wkbPoint && flat != wkbUnknown) {
    return refuse(std::string("layer ") + name + " has " + OGRGeometryTypeToName(type) +
                  " geometries: a map data base holds points only");
  }
  if (writer_ != nullptr) {
    return refuse(std::string("layer ") + name + " is a second point layer: a map data base " +
                  "holds one (choose one source layer)");
  }
  const std::optional<WriteSettings> settings = write_settings(creation_options_, options);
  if (!settings) {
    refused_ = true;
    return nullptr;
  }
  auto layer = std::make_unique<PointWriteLayer>(name, srs, type, *settings, paths_);
  writer_ = layer.get();
  layers_.push_back(std::move(layer));
  return writer_;
}

CPLErr MapDbDataset::close_dataset() {
  if (closed_) return CE_None;
  closed_ = true;
  CPLErr result = CE_None;
  if (writer_ != nullptr) {
    if (refused_ || (sheet_ != nullptr && sheet_->failed())) {
      writer_->abandon();
      result = CE_Failure;
    } else if (!writer_->finish(sheet_ != nullptr ? sheet_->ring() : std::nullopt)) {
      result = CE_Failure;
    }
  }
  layers_.clear();
  writer_ = nullptr;
  sheet_ = nullptr;
  return result;
}

}  // namespace mapdb::gdal
