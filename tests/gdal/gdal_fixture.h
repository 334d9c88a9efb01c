#pragma once
// What the driver tests share: GDAL with the plugin loaded, a folder with the data bases that
// geomapdb and xymapdb make in line mode, and the running of GDAL's command-line tools.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdal_priv.h"
#include "ogrsf_frmts.h"
#include "tests/support/temp_dir.h"

namespace mapdb::testing {

// Loads the plugins of this build once; the MapDB driver must be among them.
void register_gdal();

// Closes a dataset on the way out of a test.
struct DatasetCloser {
  void operator()(GDALDataset* dataset) const { GDALClose(dataset); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;
using FeaturePtr = std::unique_ptr<OGRFeature, decltype(&OGRFeature::DestroyFeature)>;
inline FeaturePtr own(OGRFeature* feature) {
  return FeaturePtr(feature, &OGRFeature::DestroyFeature);
}

// The options as the null-ended list of texts GDAL takes; it points into `options`.
std::vector<const char*> option_list(const std::vector<std::string>& options);

DatasetPtr open_vector(const std::string& name, const std::vector<std::string>& options = {},
                       bool update = false);

// The last GDAL error message since the last reset, and its class.
struct GdalErrors {
  GdalErrors();
  ~GdalErrors();
  std::vector<std::string> failures;
  std::vector<std::string> warnings;
};

struct ToolRun {
  std::string output;  // standard output and standard error together
  int exit_code = -1;
};
// Runs a GDAL tool (ogrinfo, ogr2ogr) in the directory with the arguments, a library
// preloaded into it when one is named, and the environment settings ("NAME=VALUE") given.
ToolRun run_tool(const std::string& directory, const std::vector<std::string>& arguments,
                 const std::string& preload = "", const std::vector<std::string>& environment = {});

class BuilderDatabases : public ::testing::Test {
 protected:
  void SetUp() override;
  // GEO: three points of geomapdb; XY: three points of xymapdb.
  void make_geographic();
  void make_planar();
  std::string path(const std::string& name) const { return dir.file(name); }
  // The files of the folder, sorted.
  std::vector<std::string> files() const;

  TempDir dir;
};

}  // namespace mapdb::testing
