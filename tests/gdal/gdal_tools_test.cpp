// ogrinfo and ogr2ogr run on data bases made by the builders: to GeoPackage, GeoJSON, CSV and
// shapefile and back, with reprojection, and the refusals a user meets.

#include <gtest/gtest.h>

#include "tests/gdal/gdal_fixture.h"

namespace mapdb::testing {
namespace {

using GdalTools = BuilderDatabases;

TEST_F(GdalTools, OgrinfoListsBothLayers) {
  make_geographic();
  for (const char* name : {"GEO.NDX", "GEO.LSF"}) {
    const ToolRun run = run_tool(dir.path(), {"ogrinfo", "-so", "-al", name});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("using driver `MapDB'"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Layer name: points"), std::string::npos);
    EXPECT_NE(run.output.find("Feature Count: 3"), std::string::npos);
    EXPECT_NE(run.output.find("Layer name: sheet"), std::string::npos);
    EXPECT_NE(run.output.find("TITLE=TEST MAP"), std::string::npos);
  }
}

TEST_F(GdalTools, CopiesThroughOtherFormatsComeBackIdentical) {
  make_geographic();
  make_planar();
  // GeoPackage keeps both layers and the title; straight copies keep everything.
  for (const char* stem : {"GEO", "XY"}) {
    SCOPED_TRACE(stem);
    const std::string source = std::string(stem) + ".NDX";
    const std::string gpkg = std::string(stem) + ".gpkg";
    const std::string back = std::string("BACK") + stem;
    ToolRun run = run_tool(dir.path(), {"ogr2ogr", "-f", "GPKG", gpkg, source});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", back + ".NDX", gpkg});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(dir.read(back + ".NDX"), dir.read(source));
    EXPECT_EQ(dir.read(back + ".LSF"), dir.read(std::string(stem) + ".LSF"));
    // Written over only when asked.
    run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", back + ".NDX", source});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.output.find("exists: give -overwrite"), std::string::npos) << run.output;
    run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "-overwrite", back + ".NDX", source});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(dir.read(back + ".NDX"), dir.read(source));
    EXPECT_EQ(dir.read(back + ".LSF"), dir.read(std::string(stem) + ".LSF"));
  }
}

TEST_F(GdalTools, ReprojectedExportsAndImports) {
  make_geographic();
  make_planar();
  // A datum given for the geographic data base, shifted to WGS 84 into a shapefile.
  ToolRun run = run_tool(dir.path(), {"ogr2ogr", "-f", "ESRI Shapefile", "shp", "GEO.NDX", "points",
                                      "-oo", "CRS=EPSG:4267", "-t_srs", "EPSG:4326"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  run = run_tool(dir.path(), {"ogrinfo", "-q", "-al", "shp/points.shp", "-fid", "0"});
  EXPECT_NE(run.output.find("POINT (-118.12"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("POINT (-118.125 34.875)"), std::string::npos) << "the datum shifts";
  // The planar data base as UTM zone 11 to GeoJSON and CSV in longitude and latitude.
  run = run_tool(dir.path(), {"ogr2ogr", "-f", "GeoJSON", "xy.json", "XY.NDX", "points", "-s_srs",
                              "EPSG:32611", "-t_srs", "EPSG:4326"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(dir.read("xy.json").find("\"identifier\": 9.0"), std::string::npos);
  run = run_tool(dir.path(), {"ogr2ogr", "-f", "CSV", "xy.csv", "XY.NDX", "points", "-s_srs",
                              "EPSG:32611", "-t_srs", "EPSG:4326", "-lco", "GEOMETRY=AS_XY"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(dir.read("xy.csv").substr(0, 44), "X,Y,identifier,code,first_record,last_record");

  // Back into data bases: a geographic source gives a geographic one, a projected one planar.
  run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "FROMSHP.NDX", "shp/points.shp"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "UTM.NDX", "xy.json", "-t_srs",
                              "EPSG:32611", "-lco", "TITLE=BACK TO UTM"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  for (const auto& [name, variant] :
       {std::pair{"FROMSHP.NDX", "VARIANT=GEO"}, std::pair{"UTM.NDX", "VARIANT=XY"}}) {
    run = run_tool(dir.path(), {"ogrinfo", "-so", name, "points"});
    EXPECT_NE(run.output.find(variant), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Feature Count: 3"), std::string::npos) << run.output;
  }
  run = run_tool(dir.path(), {"ogrinfo", "-q", "UTM.NDX", "points", "-fid", "3"});
  EXPECT_NE(run.output.find("POINT (500000.09375 4649776.0)"), std::string::npos) << run.output;
}

TEST_F(GdalTools, RefusedSourcesLeaveNothing) {
  dir.write("lines.json",
            R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
            R"("geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}}]})");
  dir.write("mixed.csv", "WKT,id\n\"POINT (1 2)\",1\n\"LINESTRING (0 0,1 1)\",2\n");
  for (const char* source : {"lines.json", "mixed.csv"}) {
    SCOPED_TRACE(source);
    const ToolRun run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "OUT.NDX", source});
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("points only"), std::string::npos) << run.output;
    for (const std::string& name : files()) EXPECT_EQ(name.rfind("OUT.", 0), std::string::npos);
  }
}

}  // namespace
}  // namespace mapdb::testing
