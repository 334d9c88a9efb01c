// ogrinfo and ogr2ogr run on data bases made by the builders: to GeoPackage, GeoJSON, CSV and
// shapefile and back, with reprojection, and the refusals a user meets.

#include <gtest/gtest.h>

#include "tests/gdal/gdal_fixture.h"
#include "tests/support/program_run.h"

namespace mapdb::testing {
namespace {

using GdalTools = BuilderDatabases;

// Names either file of the pair in turn; both must lead to the same two layers, so a user can open
// the data base by its index or by its coordinate file.
TEST_F(GdalTools, OgrinfoListsBothLayers) {
  make_geographic();
  for (const char* name : {"GEO.NDX", "GEO.LSF"}) {
    // Without -al ogrinfo would print only a list of layer names; the feature count and the
    // metadata come with it, and -so leaves the single features out.
    const ToolRun run = run_tool(dir.path(), {"ogrinfo", "-so", "-al", name});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("using driver `MapDB'"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Layer name: points"), std::string::npos);
    EXPECT_NE(run.output.find("Feature Count: 3"), std::string::npos);
    EXPECT_NE(run.output.find("Layer name: sheet"), std::string::npos);
    EXPECT_NE(run.output.find("TITLE=TEST MAP"), std::string::npos);
  }
}

// For GEO the path is GEO.NDX to GEO.gpkg to BACKGEO.NDX. The steps build on each other: the
// refusal and the overwrite below need the BACK pair that the first trip has made.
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
    // Whole files are compared, so a change in any byte fails the test, even one that ogrinfo
    // would not show.
    EXPECT_EQ(dir.read(back + ".NDX"), dir.read(source));
    EXPECT_EQ(dir.read(back + ".LSF"), dir.read(std::string(stem) + ".LSF"));
    // Written over only when asked.
    run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", back + ".NDX", source});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.output.find("exists: give -overwrite"), std::string::npos) << run.output;
    // The source is now the data base itself and not the GeoPackage, so the two comparisons after
    // it check the straight copy.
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
  // Shapefile features are numbered from 0, so this is the first point.
  run = run_tool(dir.path(), {"ogrinfo", "-q", "-al", "shp/points.shp", "-fid", "0"});
  // The shift is small: the longitude keeps its first digits, -118.12, but the exact text of the
  // unshifted point must be gone. The two checks together show that the point moved and stayed
  // near its place.
  EXPECT_NE(run.output.find("POINT (-118.12"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("POINT (-118.125 34.875)"), std::string::npos) << "the datum shifts";
  // The planar data base as UTM zone 11 to GeoJSON and CSV in longitude and latitude.
  run = run_tool(dir.path(), {"ogr2ogr", "-f", "GeoJSON", "xy.json", "XY.NDX", "points", "-s_srs",
                              "EPSG:32611", "-t_srs", "EPSG:4326"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The identifier is a real number field, so GeoJSON has it with a decimal part, 9.0 and not 9.
  EXPECT_NE(dir.read("xy.json").find("\"identifier\": 9.0"), std::string::npos);
  run = run_tool(dir.path(), {"ogr2ogr", "-f", "CSV", "xy.csv", "XY.NDX", "points", "-s_srs",
                              "EPSG:32611", "-t_srs", "EPSG:4326", "-lco", "GEOMETRY=AS_XY"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // AS_XY puts the coordinates in front as columns X and Y. The header up to last_record is 44
  // characters long, and cutting there keeps the line ending out of the comparison.
  EXPECT_EQ(dir.read("xy.csv").substr(0, 44), "X,Y,identifier,code,first_record,last_record");

  // Back into data bases: a geographic source gives a geographic one, a projected one planar.
  run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "FROMSHP.NDX", "shp/points.shp"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // GeoJSON holds longitude and latitude here, so -t_srs is what makes the source projected again;
  // without it the result would be a geographic data base.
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
  // The point has gone from metres to degrees and back, and must print as exactly this text. Both
  // numbers fit single precision, whose step is 1/32 near 500000 and 0.5 near 4649776; 0.09375 is
  // three steps of 1/32.
  EXPECT_NE(run.output.find("POINT (500000.09375 4649776.0)"), std::string::npos) << run.output;
}

TEST_F(GdalTools, RefusedSourcesLeaveNothing) {
  dir.write("lines.json",
            R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
            R"("geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}}]})");
  // The line comes after a good point, so this source is refused when a point has already been
  // offered, while lines.json holds nothing but a line.
  dir.write("mixed.csv", "WKT,id\n\"POINT (1 2)\",1\n\"LINESTRING (0 0,1 1)\",2\n");
  for (const char* source : {"lines.json", "mixed.csv"}) {
    SCOPED_TRACE(source);
    const ToolRun run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "OUT.NDX", source});
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("points only"), std::string::npos) << run.output;
    // rfind with position 0 matches only at the start of the name, so this catches a file of any
    // extension that begins with OUT.
    for (const std::string& name : files()) EXPECT_EQ(name.rfind("OUT.", 0), std::string::npos);
  }
}

// Points, a text identifier that is no number and a line: under -skipfailures the two good
// points are written and the others named; without it ogr2ogr stops and nothing is left.
TEST_F(GdalTools, SkipFailuresWritesTheRestAndAStopLeavesNothing) {
  // CSV fields arrive as text, so 1 and 6 must be read as numbers on the way in, and A12 is the
  // one that cannot be. It stands in the second row, hence feature number 2 in the message below.
  dir.write("mixed.csv",
            "WKT,id\n\"POINT (1 2)\",1\n\"POINT (3 4)\",A12\n\"LINESTRING (0 0,1 1)\",3\n"
            "\"POINT (5 6)\",6\n");
  ToolRun run =
      run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "-skipfailures", "S.NDX", "mixed.csv"});
  // Skipped features do not make the run fail: two of the four rows are left out and the exit code
  // is still 0.
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(
      run.output.find("feature number 2 of layer mixed is not written: the identifier field id "
                      "holds \"A12\", which is not a number"),
      std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("a LINESTRING: a map data base holds points only"), std::string::npos);
  run = run_tool(dir.path(), {"ogrinfo", "-q", "S.NDX", "points"});
  // Identifier 6 is in the last row, after both refused ones, so finding it shows that writing
  // went on past them.
  EXPECT_NE(run.output.find("identifier (Real) = 6"), std::string::npos) << run.output;

  run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "N.NDX", "mixed.csv"});
  EXPECT_NE(run.exit_code, 0) << run.output;
  for (const std::string& name : files()) EXPECT_EQ(name.rfind("N.", 0), std::string::npos) << name;
}

// A data base that fails when it is put in place: ogr2ogr fails, and the old pair stands.
TEST_F(GdalTools, AFailureAtCloseFailsOgr2ogrAndKeepsTheOldPair) {
  make_planar();
  make_geographic();
  // Both files are read before any run and compared in each round, so the XY pair must also stand
  // when the target is NEW.NDX.
  const std::string index = dir.read("XY.NDX");
  const std::string coordinates = dir.read("XY.LSF");
  for (const char* how : {"-overwrite", "new"}) {
    SCOPED_TRACE(how);
    std::vector<std::string> arguments = {"ogr2ogr", "-f", "MapDB", "XY.NDX", "GEO.NDX"};
    // Element 3 is the target name. The new case replaces it, and the other case inserts
    // -overwrite before it, which moves XY.NDX to element 4.
    if (std::string(how) == "new")
      arguments[3] = "NEW.NDX";
    else
      arguments.insert(arguments.begin() + 3, how);
    // The preloaded library and its setting go to the tool's process alone. The error expected
    // below names LSF.part0, the partial file that could not be renamed to its final name.
    const ToolRun run =
        run_tool(dir.path(), arguments, MAPDB_RENAME_FAULT, {"MAPDB_FAIL_RENAME_TO=.LSF"});
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("the data base is not written: cannot rename"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("LSF.part0: Permission denied"), std::string::npos) << run.output;
    EXPECT_EQ(dir.read("XY.NDX"), index);
    EXPECT_EQ(dir.read("XY.LSF"), coordinates);
    for (const std::string& name : files()) {
      EXPECT_EQ(name.find(".part"), std::string::npos) << name;
      EXPECT_EQ(name.rfind("NEW.", 0), std::string::npos) << name;
    }
  }
}

TEST_F(GdalTools, OverwriteAnyLayerNameAppendRefusedSomePointsKeepTheSheet) {
  make_geographic();
  make_planar();
  // A planar data base is replaced by a geographic one, so the variant must change with it. The
  // name given by -nln is accepted but not kept: the layer is still read as points.
  ToolRun run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "-overwrite", "XY.NDX", "GEO.NDX",
                                      "points", "-nln", "waypoints"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  run = run_tool(dir.path(), {"ogrinfo", "-so", "XY.NDX", "points"});
  EXPECT_NE(run.output.find("VARIANT=GEO"), std::string::npos) << run.output;
  run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "-append", "XY.NDX", "GEO.NDX", "points"});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.output.find("points are not added to an existing data base"), std::string::npos)
      << run.output;
  // Two points of three, and the sheet of the source.
  run = run_tool(dir.path(),
                 {"ogr2ogr", "-f", "MapDB", "TWO.NDX", "GEO.NDX", "points", "-limit", "2"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  run = run_tool(dir.path(), {"ogrinfo", "-so", "TWO.NDX", "points"});
  // The corners are those of the sheet, 1/8 degree on each side, and must come through although
  // only the points layer is named and one point is left out.
  EXPECT_NE(run.output.find("CORNERS=-118.125 34.875,-118.125 34.75,-118 34.75,-118 34.875"),
            std::string::npos)
      << run.output;
  // Only bytes 16 to 79 are compared, because the two files hold a different number of points and
  // need not match as a whole.
  EXPECT_EQ(dir.read("TWO.LSF").substr(16, 64), dir.read("GEO.LSF").substr(16, 64));
}

// What ogr2ogr meets under a name that holds something else than a data base, and -append
// under -skipfailures: refused once, and the run fails.
TEST_F(GdalTools, NamesHoldingNoDataBaseAndAppendingAreRefusedClearly) {
  make_geographic();
  dir.write("TEXT.NDX", "not a data base\n");
  dir.write("ALONE.LSF", std::string(80, ' '));
  // Both runs give -overwrite, so the refusal is about what the name holds and not about a missing
  // option.
  const std::pair<const char*, const char*> cases[] = {
      {"TEXT.NDX", "TEXT.NDX exists and is not a map data base: it is not written over"},
      {"ALONE.NDX", "ALONE.LSF exists without its index file ALONE.NDX: it is not written over"}};
  for (const auto& [name, message] : cases) {
    const ToolRun run =
        run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "-overwrite", name, "GEO.NDX"});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
  }
  EXPECT_EQ(dir.read("TEXT.NDX"), "not a data base\n");
  const std::string index = dir.read("GEO.NDX");
  // The copy gives the append a source of its own with the same three points, which is where the
  // count of 3 below comes from.
  run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "COPY.NDX", "GEO.NDX"});
  const ToolRun run = run_tool(
      dir.path(), {"ogr2ogr", "-f", "MapDB", "-append", "-skipfailures", "GEO.NDX", "COPY.NDX"});
  // Unlike a single bad row, a refused append must fail the run even under -skipfailures, since
  // none of the points can be written.
  EXPECT_NE(run.exit_code, 0) << run.output;
  const std::size_t first = run.output.find("points are not added to an existing data base");
  ASSERT_NE(first, std::string::npos) << run.output;
  // The search starts one character after the first hit, so a second message for another of the
  // three points would be found.
  EXPECT_EQ(run.output.find("points are not added", first + 1), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("3 features were not added (see the first error)"), std::string::npos)
      << run.output;
  EXPECT_EQ(dir.read("GEO.NDX"), index);
}

// The reference goes to NAME.prj, comes back from it, and reaches mapdbdump's GeoJSON.
TEST_F(GdalTools, TheReferenceIsKeptBesideTheDataBase) {
  make_planar();
  // -a_srs only attaches the reference and leaves the coordinates as they are, whereas -t_srs
  // would reproject them.
  ToolRun run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "UTM.NDX", "XY.NDX", "points",
                                      "-a_srs", "EPSG:32611"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(dir.read("UTM.prj").rfind("PROJCS[\"WGS_1984_UTM_Zone_11N\"", 0), 0u);
  run = run_tool(dir.path(), {"ogrinfo", "-so", "UTM.NDX", "points"});
  EXPECT_NE(run.output.find("UTM zone 11N"), std::string::npos) << run.output;
  // The CRS open option wins over the .prj file: zone 12 is reported although UTM.prj says zone
  // 11.
  run = run_tool(dir.path(), {"ogrinfo", "-so", "UTM.NDX", "points", "-oo", "CRS=EPSG:32612"});
  EXPECT_NE(run.output.find("UTM zone 12N"), std::string::npos) << run.output;
  // mapdbdump is run with its two output streams kept apart, so that dump.out is pure GeoJSON and
  // can be saved and read back by ogrinfo.
  const ArgumentsRun dump =
      run_with_arguments(dir.path(), "mapdbdump", {"--format=geojson", "UTM.NDX"});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  dir.write("utm.json", dump.out);
  run = run_tool(dir.path(), {"ogrinfo", "-so", "-al", "utm.json"});
  EXPECT_NE(run.output.find("UTM zone 11N"), std::string::npos) << run.output;
  run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "NOPRJ.NDX", "XY.NDX", "points", "-a_srs",
                              "EPSG:32611", "-lco", "PRJ=NO"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The reference is given here too, so the absence of the file is due to PRJ=NO alone.
  for (const std::string& name : files()) EXPECT_NE(name, "NOPRJ.prj");
}

}  // namespace
}  // namespace mapdb::testing
