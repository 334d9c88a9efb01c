// The MapDB driver: identifies a data base by its pair of files and a plausible index header,
// opens it for reading, and creates one from a point layer. GDAL loads it as a plugin.

#include <cctype>
#include <cstring>

#include "cpl_string.h"
#include "cpl_vsi.h"
#include "gdal/mapdb_gdal.h"
#include "mapdb/file_real.h"
#include "mapdb/map_database_reader.h"

namespace mapdb::gdal {
namespace {

constexpr std::size_t kHeaderBytes = 12;  // the three counters of index record 1

// The extension `wanted` in the letter case of `like` ("ndx" gives "lsf").
std::string in_case_of(const std::string& like, const char* wanted) {
  std::string out(wanted);
  for (std::size_t i = 0; i < out.size() && i < like.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    out[i] = static_cast<char>(std::islower(static_cast<unsigned char>(like[i])) ? std::tolower(c)
                                                                                 : std::toupper(c));
  }
  return out;
}

// A header a builder could have written: three valid reals, the second the five header
// records of the coordinate file.
bool plausible_header(const std::uint8_t* bytes, std::size_t n) {
  if (n < kHeaderBytes) return false;
  FileReal4 reals[3];
  for (int i = 0; i < 3; ++i) {
    std::memcpy(reals[i].data(), bytes + 4 * i, 4);
    if (!file_real_fault(reals[i]).empty()) return false;
  }
  return decode_real4(reals[1]) == 5.0f;
}

bool exists(const std::string& name) {
  VSIStatBufL stat;
  return VSIStatExL(name.c_str(), &stat, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) == 0 &&
         VSI_ISREG(stat.st_mode);
}

// The files of the data base a file opened names: the other file in the letter case of the
// given extension, else in capitals or small letters. Nullopt when none of them exists.
std::optional<DatabasePaths> existing_paths(const std::string& name) {
  std::optional<DatabasePaths> paths = paths_of(name);
  if (!paths) return std::nullopt;
  const bool index_given = EQUAL(CPLGetExtension(name.c_str()), "NDX");
  std::string& other = index_given ? paths->coordinates : paths->index;
  const std::string stem = other.substr(0, other.size() - 3);
  const char* const extensions[2] = {index_given ? "LSF" : "NDX", index_given ? "lsf" : "ndx"};
  if (exists(other)) return paths;
  for (const char* extension : extensions) {
    other = stem + extension;
    if (exists(other)) return paths;
  }
  return std::nullopt;
}

// The files of the data base the opened file belongs to; nullopt when it is none.
std::optional<DatabasePaths> identified_paths(GDALOpenInfo* info) {
  // The files are read by name through the system; GDAL's virtual files are no data base.
  if (STARTS_WITH(info->pszFilename, "/vsi") || info->bIsDirectory || info->fpL == nullptr) {
    return std::nullopt;
  }
  std::optional<DatabasePaths> paths = existing_paths(info->pszFilename);
  if (!paths) return std::nullopt;
  const bool index_given = EQUAL(CPLGetExtension(info->pszFilename), "NDX");
  if (index_given) {
    if (!plausible_header(info->pabyHeader, info->nHeaderBytes)) return std::nullopt;
    return paths;
  }
  std::uint8_t header[kHeaderBytes];
  VSILFILE* index = VSIFOpenL(paths->index.c_str(), "rb");
  if (index == nullptr) return std::nullopt;
  const std::size_t got = VSIFReadL(header, 1, sizeof header, index);
  VSIFCloseL(index);
  if (!plausible_header(header, got)) return std::nullopt;
  return paths;
}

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

constexpr const char* kOpenOptions =
    "<OpenOptionList>"
    "<Option name='VARIANT' type='string-select' description='Geographic or planar; told from "
    "the files when not given'><Value>GEO</Value><Value>XY</Value></Option>"
    "<Option name='CRS' type='string' description='The coordinate reference of the data base "
    "(EPSG:4267, a WKT, a PROJ string)'/>"
    "</OpenOptionList>";

constexpr const char* kCreationOptions =
    "<CreationOptionList>"
    "<Option name='VARIANT' type='string-select' description='Geographic or planar; default: "
    "geographic when the layer reference is geographic'><Value>GEO</Value><Value>XY</Value>"
    "</Option>"
    "<Option name='TITLE' type='string' description='The map title; default: the layer name'/>"
    "<Option name='CORNERS' type='string' description='Four X Y pairs: north-west, south-west, "
    "south-east, north-east; default: from the extent of the points'/>"
    "<Option name='IDENTIFIER_FIELD' type='string' description='The field of the point "
    "identifier; default: identifier or id, else the feature ID'/>"
    "<Option name='CODE_FIELD' type='string' description='The field of the point code; "
    "default: code, else 0'/>"
    "<Option name='CODE' type='float' description='One point code for every point'/>"
    "</CreationOptionList>";

}  // namespace

bool variant_option(const char* given, std::optional<MapVariant>& variant) {
  if (given == nullptr) return true;
  if (EQUAL(given, "GEO") || EQUAL(given, "GEOGRAPHIC")) {
    variant = MapVariant::Geographic;
  } else if (EQUAL(given, "XY") || EQUAL(given, "PLANAR")) {
    variant = MapVariant::Planar;
  } else {
    CPLError(CE_Failure, CPLE_IllegalArg, "MapDB: VARIANT=%s: give GEO or XY", given);
    return false;
  }
  return true;
}

std::optional<DatabasePaths> paths_of(const std::string& name) {
  const std::string extension = CPLGetExtension(name.c_str());
  if (!EQUAL(extension.c_str(), "NDX") && !EQUAL(extension.c_str(), "LSF")) return std::nullopt;
  const std::string stem = name.substr(0, name.size() - 3);  // keeps the dot
  return DatabasePaths{stem + in_case_of(extension, "NDX"), stem + in_case_of(extension, "LSF")};
}

}  // namespace mapdb::gdal

extern "C" __attribute__((visibility("default"))) void GDALRegister_MapDB() {
  using namespace mapdb::gdal;
  if (!GDAL_CHECK_VERSION(kDriverName)) return;
  if (GDALGetDriverByName(kDriverName) != nullptr) return;
  auto* driver = new GDALDriver();
  driver->SetDescription(kDriverName);
  driver->SetMetadataItem(GDAL_DCAP_VECTOR, "YES");
  driver->SetMetadataItem(GDAL_DMD_LONGNAME, "Map data base (.NDX and .LSF)");
  driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, "NDX LSF");
  driver->SetMetadataItem(GDAL_DMD_OPENOPTIONLIST, kOpenOptions);
  driver->SetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST, kCreationOptions);
  driver->SetMetadataItem(GDAL_DS_LAYER_CREATIONOPTIONLIST, kCreationOptions);
  driver->SetMetadataItem(GDAL_DMD_CREATIONFIELDDATATYPES,
                          "Integer Integer64 Real String Date DateTime Time");
  driver->pfnIdentify = mapdb::gdal::identify;
  driver->pfnOpen = mapdb::gdal::open;
  driver->pfnCreate = mapdb::gdal::create;
  driver->pfnDelete = mapdb::gdal::keep_database;
  GetGDALDriverManager()->RegisterDriver(driver);
}

// The entry GDAL looks for first in a plugin.
extern "C" __attribute__((visibility("default"))) void GDALRegisterMe() {
  GDALRegister_MapDB();
}
