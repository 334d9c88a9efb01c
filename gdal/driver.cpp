// The MapDB driver: identifies a data base by its pair of files and a plausible index header,
// opens it, and creates one from a point layer. GDAL loads it as a plugin.

#include "cpl_string.h"
#include "gdal/database_paths.h"
#include "gdal/driver_options.h"
#include "gdal/mapdb_gdal.h"

namespace mapdb::gdal {
namespace {

int identify(GDALOpenInfo* info) {
  return identified_paths(info).has_value();
}

GDALDataset* open(GDALOpenInfo* info) {
  const std::optional<DatabasePaths> paths = identified_paths(info);
  if (!paths) return nullptr;
  return MapDbDataset::open_for_reading(*paths, info);
}

GDALDataset* create(const char* name, int, int, int bands, GDALDataType, char** options) {
  if (bands != 0) {
    CPLError(CE_Failure, CPLE_NotSupported, "MapDB: a map data base holds no raster bands");
    return nullptr;
  }
  return MapDbDataset::create(name, options);
}

// GDAL deletes what a new dataset's name names before creating it, and says nothing of a
// failed delete. A data base is written over only when asked for (-overwrite, which opens it
// for update and deletes its layers), so it is never deleted here: the creation then refuses
// the existing data base with a message that says so.
CPLErr keep_database(const char*) {
  return CE_Failure;
}

}  // namespace
}  // namespace mapdb::gdal

extern "C" __attribute__((visibility("default"))) void GDALRegister_MapDB() {
  using namespace mapdb::gdal;
  if (!GDAL_CHECK_VERSION(kDriverName)) return;
  if (GDALGetDriverByName(kDriverName) != nullptr) return;
  auto* driver = new GDALDriver();
  driver->SetDescription(kDriverName);
  driver->SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
  driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATE_LAYER, "YES");
  driver->SetMetadataItem(GDAL_DCAP_DELETE_LAYER, "YES");
  driver->SetMetadataItem(GDAL_DCAP_CREATE_FIELD, "YES");
  driver->SetMetadataItem(GDAL_DMD_LONGNAME, "Map data base (.NDX and .LSF)");
  driver->SetMetadataItem(GDAL_DMD_EXTENSION, "NDX");
  driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, "NDX LSF");
  driver->SetMetadataItem(GDAL_DMD_HELPTOPIC, "man:mapdb_gdal(7)");
  driver->SetMetadataItem(GDAL_DMD_OPENOPTIONLIST, kOpenOptionList);
  driver->SetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST, kCreationOptionList);
  driver->SetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST, kLayerCreationOptionList);
  // Any field is taken; the identifier and code are read from numeric ones or from text that
  // is a number.
  driver->SetMetadataItem(GDAL_DMD_CREATIONFIELDDATATYPES,
                          "Integer Integer64 Real String Date DateTime Time");
  driver->pfnIdentify = identify;
  driver->pfnOpen = open;
  driver->pfnCreate = create;
  driver->pfnDelete = keep_database;
  GetGDALDriverManager()->RegisterDriver(driver);
}

// The entry GDAL looks for first in a plugin.
extern "C" __attribute__((visibility("default"))) void GDALRegisterMe() {
  GDALRegister_MapDB();
}
