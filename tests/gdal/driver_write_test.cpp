// Data bases written through GDAL's API: byte for byte as the builders write them, the
// defaults of the creation options, and every refusal leaving no file behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <tuple>

#include "cpl_vsi.h"
#include "gdal_utils.h"
#include "ogr_spatialref.h"
#include "services/files/file_system.h"
#include "tests/gdal/gdal_fixture.h"

namespace mapdb::testing {
namespace {

// Helpers for writing a data base through GDAL, on top of the fixture that makes the builders'
// own. The files are complete only once the dataset is closed, so the tests hold it in an inner
// block or reset it, and read the files back afterwards. A comparison made while the dataset is
// open would say nothing about the finished files.
class DriverWrite : public BuilderDatabases {
 protected:
  // Gives a null pointer when the driver refuses the name or the options, and several tests rely
  // on that. Each option is one NAME=VALUE string. The pointer list is a named local so that the
  // array handed to GDAL outlives the call.
  DatasetPtr create(const std::string& name, const std::vector<std::string>& options = {}) {
    const std::vector<const char*> list = option_list(options);
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("MapDB");
    return DatasetPtr(
        driver->Create(path(name).c_str(), 0, 0, 0, GDT_Unknown, const_cast<char**>(list.data())));
  }
  // Makes a point layer with one real field, "id", which the driver takes as the identifier
  // without being told. A null srs means a layer without a reference system. When the driver
  // refuses the layer the result is null and no field is added, so callers can test the refusal
  // itself.
  static OGRLayer* point_layer(GDALDataset& dataset, const char* name,
                               const OGRSpatialReference* srs,
                               const std::vector<std::string>& options = {}) {
    const std::vector<const char*> list = option_list(options);
    OGRLayer* layer = dataset.CreateLayer(name, const_cast<OGRSpatialReference*>(srs), wkbPoint,
                                          const_cast<char**>(list.data()));
    if (layer != nullptr) {
      OGRFieldDefn id("id", OFTReal);
      layer->CreateField(&id);
    }
    return layer;
  }
  // Without an id the field stays unset, which is how the tests reach the driver's default
  // identifier. SetGeometry copies the point, so the temporary may die at the end of its
  // statement. The driver's result is handed back unchecked, because some callers expect a
  // refusal.
  static OGRErr add_point(OGRLayer& layer, double x, double y, std::optional<double> id = {}) {
    OGRFeature feature(layer.GetLayerDefn());
    feature.SetGeometry(std::make_unique<OGRPoint>(x, y).get());
    if (id) feature.SetField("id", *id);
    return layer.CreateFeature(&feature);
  }
  // Matches on the stem and its dot, so "OUT" finds OUT.NDX but not OUT1.NDX. The extension is
  // left open on purpose: a temporary file or a reference file left under the same stem shows up
  // too.
  std::vector<std::string> files_of(const std::string& stem) const {
    std::vector<std::string> found;
    for (const std::string& name : files()) {
      if (name.rfind(stem + ".", 0) == 0) found.push_back(name);
    }
    return found;
  }
};

TEST_F(DriverWrite, PlanarPointsAsTheBuilderWritesThem) {
  make_planar();
  {
    // The corners run north-west, south-west, south-east, north-east, so the sheet covers X 0 to
    // 100 and Y 0 to 50. All three points below miss it: the first has Y -2.25, the second X
    // 100.5, the third is far off on both axes. That is the "3 of 3" in the second warning.
    DatasetPtr out = create("OUT.NDX", {"TITLE=PLAN", "CORNERS=0 50,0 0,100 0,100 50", "CODE=3"});
    ASSERT_NE(out, nullptr);
    OGRLayer* layer = point_layer(*out, "survey", nullptr);
    ASSERT_NE(layer, nullptr);
    // The values of the point file as typed: stored as 4-byte reals.
    EXPECT_EQ(add_point(*layer, 1.5, -2.25, 7), OGRERR_NONE);
    EXPECT_EQ(add_point(*layer, 100.5, 200.25, 8), OGRERR_NONE);
    // Near 4649776 neighbouring 4-byte reals are 0.5 apart, so 4649776.2 is stored as 4649776, a
    // change of 0.2. Near 500000 they are 0.03125 apart, so 500000.1 becomes 500000.09375, a
    // change of only 0.00625. The warning has to name the larger one.
    EXPECT_EQ(add_point(*layer, 500000.1, 4649776.2, 9), OGRERR_NONE);
    // Collected from here on, so both warnings are known to come from closing the dataset and not
    // from the single points.
    GdalErrors errors;
    out.reset();
    ASSERT_EQ(errors.warnings.size(), 2u);
    EXPECT_NE(errors.warnings[0].find("4-byte reals; the largest change was 0.2"),
              std::string::npos)
        << errors.warnings[0];
    // The builder was given the same sheet and said nothing.
    EXPECT_NE(errors.warnings[1].find("3 of 3 points lie outside the sheet"), std::string::npos)
        << errors.warnings[1];
  }
  EXPECT_EQ(dir.read("OUT.NDX"), dir.read("XY.NDX"));
  EXPECT_EQ(dir.read("OUT.LSF"), dir.read("XY.LSF"));
  // Exactly two files: a layer without a reference system must not bring a .prj with it.
  EXPECT_EQ(files_of("OUT"), (std::vector<std::string>{"OUT.LSF", "OUT.NDX"}));
}

// Copies features, fields and sheet by hand, the way a generic GDAL client would, and expects the
// builder's bytes. Any value that changed on its way through the read side or the write side would
// show as a difference in one of the two files.
TEST_F(DriverWrite, GeographicCopyOfABuilderDataBaseIsIdentical) {
  make_geographic();
  DatasetPtr source = open_vector(path("GEO.NDX"));
  ASSERT_NE(source, nullptr);
  OGRLayer* points = source->GetLayer(0);
  {
    DatasetPtr out = create("COPY.NDX", {"TITLE=TEST MAP", "CODE_FIELD=code"});
    ASSERT_NE(out, nullptr);
    OGRLayer* layer = out->CreateLayer("points", points->GetSpatialRef(), wkbPoint, nullptr);
    ASSERT_NE(layer, nullptr);
    // The source's field definitions are repeated because SetFrom pairs fields by name; a field
    // missing here would be dropped from every copy without an error. CODE_FIELD above then names
    // one of these fields.
    for (int i = 0; i < points->GetLayerDefn()->GetFieldCount(); ++i) {
      layer->CreateField(points->GetLayerDefn()->GetFieldDefn(i));
    }
    // The sheet gives the corners.
    OGRLayer* sheet = out->CreateLayer("sheet", nullptr, wkbPolygon, nullptr);
    ASSERT_NE(sheet, nullptr);
    for (auto& feature : *points) {
      OGRFeature copy(layer->GetLayerDefn());
      copy.SetFrom(feature.get());
      ASSERT_EQ(layer->CreateFeature(&copy), OGRERR_NONE);
    }
    // Layer 1 of an opened data base is the sheet, and its feature 1 holds the outline. No CORNERS
    // option is given above, so the corners can reach the copy only through this polygon.
    FeaturePtr corners = own(source->GetLayer(1)->GetFeature(1));
    OGRFeature copy(sheet->GetLayerDefn());
    copy.SetGeometry(corners->GetGeometryRef());
    ASSERT_EQ(sheet->CreateFeature(&copy), OGRERR_NONE);
  }
  EXPECT_EQ(dir.read("COPY.NDX"), dir.read("GEO.NDX"));
  EXPECT_EQ(dir.read("COPY.LSF"), dir.read("GEO.LSF"));
}

TEST_F(DriverWrite, DefaultsFromTheLayer) {
  OGRSpatialReference wgs84;
  wgs84.SetWellKnownGeogCS("WGS84");
  wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  {
    DatasetPtr out = create("DEF");  // no extension: the builders' upper-case names
    ASSERT_NE(out, nullptr);
    // The layer name stands in for the missing TITLE. It has 17 bytes, one more than a geographic
    // title holds, so the last letter is lost in the check below.
    OGRLayer* layer = point_layer(*out, "a long layer name", &wgs84);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(add_point(*layer, 10.5, 50.25, 42), OGRERR_NONE);
    ASSERT_EQ(add_point(*layer, 11.0, 49.75), OGRERR_NONE);  // no id: the ordinal
  }
  DatasetPtr back = open_vector(path("DEF.NDX"));
  ASSERT_NE(back, nullptr);
  OGRLayer* points = back->GetLayer(0);
  EXPECT_STREQ(points->GetMetadataItem("VARIANT"), "GEO");             // from the reference
  EXPECT_STREQ(points->GetMetadataItem("TITLE"), "a long layer nam");  // cut to 16 bytes
  // North-west, south-west, south-east, north-east of the points.
  EXPECT_STREQ(points->GetMetadataItem("CORNERS"), "10.5 50.25,10.5 49.75,11 49.75,11 50.25");
  FeaturePtr first = own(points->GetFeature(1));
  FeaturePtr second = own(points->GetFeature(2));
  // The first point keeps the id it was given. The second has none and gets its place in the file,
  // 2; with no code field at all, the code is 0.
  EXPECT_EQ(first->GetFieldAsDouble("identifier"), 42);
  EXPECT_EQ(second->GetFieldAsDouble("identifier"), 2);
  EXPECT_EQ(second->GetFieldAsDouble("code"), 0);
  EXPECT_EQ(second->GetGeometryRef()->toPoint()->getY(), 49.75);

  // A reference object in the authority's axis order (latitude first): the layer takes X as
  // the longitude all the same, as GDAL's own drivers do.
  OGRSpatialReference latitude_first;
  latitude_first.importFromEPSG(4326);
  latitude_first.SetAxisMappingStrategy(OAMS_AUTHORITY_COMPLIANT);
  {
    DatasetPtr out = create("LAT.NDX");
    OGRLayer* layer = point_layer(*out, "p", &latitude_first);
    // The mapping says that the first data value, X, belongs to axis 2 of the reference, the
    // longitude, and Y to axis 1. Were the caller's authority order kept, 10.5 and 50.25 would
    // come back exchanged in the checks below.
    EXPECT_EQ(layer->GetSpatialRef()->GetDataAxisToSRSAxisMapping(), (std::vector<int>{2, 1}));
    ASSERT_EQ(add_point(*layer, 10.5, 50.25), OGRERR_NONE);
  }
  DatasetPtr lat = open_vector(path("LAT.NDX"));
  ASSERT_NE(lat, nullptr);
  FeaturePtr stored = own(lat->GetLayer(0)->GetFeature(1));
  const auto* point = stored->GetGeometryRef()->toPoint();
  EXPECT_EQ(point->getX(), 10.5);
  EXPECT_EQ(point->getY(), 50.25);
}

// Degrees beyond the globe are refused, naming the feature and the value; a projected layer
// is refused for a geographic data base, with the ways out.
TEST_F(DriverWrite, NoDegreesBeyondTheGlobeAndNoProjectedValuesAsDegrees) {
  // The last pair is what metres look like when passed as degrees. Both of its values are out of
  // range and the expected message names the latitude, so this case also fixes that the latitude
  // is reported first.
  const std::pair<std::pair<double, double>, const char*> outside[] = {
      {{-181, 45}, "the longitude -181 is outside -180 to 180 degrees"},
      {{10, 95}, "the latitude 95 is outside -90 to 90 degrees"},
      {{-13000000, 14489374}, "the latitude 14489374 is outside"}};
  for (const auto& [xy, message] : outside) {
    SCOPED_TRACE(message);
    // Lives longer than the dataset, so the count of one below also proves that closing adds no
    // second message: the edge point has been accepted and the data base is still written.
    GdalErrors errors;
    {
      DatasetPtr out = create("G.NDX", {"VARIANT=GEO"});
      OGRLayer* layer = point_layer(*out, "p", nullptr);
      ASSERT_EQ(add_point(*layer, 180, -90), OGRERR_NONE);  // the edges are places
      OGRFeature feature(layer->GetLayerDefn());
      feature.SetGeometry(std::make_unique<OGRPoint>(xy.first, xy.second).get());
      // A FID set by hand gives the message a number that cannot be mistaken for the count of
      // features written so far.
      feature.SetFID(12);
      EXPECT_NE(layer->CreateFeature(&feature), OGRERR_NONE);
    }
    ASSERT_EQ(errors.failures.size(), 1u);
    EXPECT_NE(errors.failures[0].find(std::string("feature 12 is not written: ") + message),
              std::string::npos)
        << errors.failures[0];
    // The edge point leaves a complete data base behind, and the driver refuses to create over an
    // existing one, so both files must go before the next case uses the name again.
    std::remove(path("G.NDX").c_str());
    std::remove(path("G.LSF").c_str());
  }
  OGRSpatialReference mercator;
  mercator.importFromEPSG(3857);
  GdalErrors errors;
  {
    DatasetPtr out = create("M.NDX", {"VARIANT=GEO"});
    // The refusal comes when the layer is made, before any feature, so no value in metres ever
    // reaches the range check on degrees.
    EXPECT_EQ(point_layer(*out, "p", &mercator), nullptr);
  }
  ASSERT_FALSE(errors.failures.empty());
  EXPECT_NE(errors.failures[0].find("has a projected reference system (WGS 84 / Pseudo-Mercator) "
                                    "and a geographic data base holds degrees: reproject it "
                                    "(ogr2ogr -t_srs EPSG:4326), or write a planar data base "
                                    "(-lco VARIANT=XY)"),
            std::string::npos)
      << errors.failures[0];
  EXPECT_TRUE(files_of("M").empty());
}

TEST_F(DriverWrite, TitlesInThePcCharacterSetAndRoundedIdentifiersAreSaid) {
  {
    DatasetPtr out = create("T.NDX", {"TITLE=ä∑ Blatt 7"});  // ∑ has no byte of its own
    ASSERT_NE(out, nullptr);
    OGRLayer* layer = point_layer(*out, "p", nullptr);
    // 16777217 is 2^24 + 1, the first whole number a 4-byte real cannot hold. It lies halfway
    // between two neighbours and rounds to the even one, 16777216.
    ASSERT_EQ(add_point(*layer, 1, 2, 16777217), OGRERR_NONE);  // no 4-byte real
    GdalErrors errors;
    out.reset();
    ASSERT_EQ(errors.warnings.size(), 2u);
    EXPECT_NE(errors.warnings[0].find("some were rounded (16777217 became 16777216)"),
              std::string::npos)
        << errors.warnings[0];
    EXPECT_NE(errors.warnings[1].find("'?'"), std::string::npos);
  }
  // The converted title is one byte for each character, with '?' for the one that has none: 10
  // bytes, of which a planar data base keeps 8. The same cut made on the UTF-8 text would stop
  // after "Bl", since the first two characters take 5 bytes there. So the conversion must come
  // before the cut.
  EXPECT_EQ(dir.read("T.LSF").substr(0, 8), "\x84? Blatt");  // cut to 8 bytes
  DatasetPtr back = open_vector(path("T.NDX"));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->GetLayer(0)->GetMetadataItem("TITLE"), "ä? Blatt");
  EXPECT_EQ(own(back->GetLayer(0)->GetFeature(1))->GetFieldAsDouble("identifier"), 16777216);
}

TEST_F(DriverWrite, RefusedFeaturesAreNamedAndTheOthersWritten) {
  // One way to spoil a feature: set changes a copy of a good one, and message is a part of the
  // text the driver must give. The options choose which field is read as the identifier or the
  // code.
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::function<void(OGRFeature&)> set;
    const char* message;
  };
  const auto text_id = [](const char* text) {
    return [text](OGRFeature& feature) { feature.SetField("name", text); };
  };
  // Most of the texts are ones a lenient parser such as strtod would accept in whole or in part:
  // 42 from "42abc", 31 from "0x1F", not-a-number from "Nantes". The last two cases probe the
  // range: 2^127 is still a finite 4-byte real and is refused all the same, while 2^127 - 2^100 is
  // below the limit as a double but rounds up to it, since 4-byte reals just below are 2^103
  // apart.
  const Case cases[] = {
      {"letters", {"IDENTIFIER_FIELD=name"}, text_id("A12"), "field name holds \"A12\""},
      {"digits and letters", {"IDENTIFIER_FIELD=name"}, text_id("42abc"), "holds \"42abc\""},
      {"hexadecimal", {"IDENTIFIER_FIELD=name"}, text_id("0x1F"), "holds \"0x1F\""},
      {"a name like NaN", {"IDENTIFIER_FIELD=name"}, text_id("Nantes"), "holds \"Nantes\""},
      {"a text code", {"CODE_FIELD=name"}, text_id("France"), "code field name holds \"France\""},
      {"a date",
       {"IDENTIFIER_FIELD=when"},
       [](OGRFeature& f) { f.SetField("when", 2024, 1, 2); },
       "identifier field when is a Date field, not a number"},
      {"a line",
       {},
       [](OGRFeature& f) {
         OGRLineString line;
         line.addPoint(0, 0);
         line.addPoint(1, 1);
         f.SetGeometry(&line);
       },
       "a LINESTRING: a map data base holds points only"},
      {"no geometry", {}, [](OGRFeature& f) { f.SetGeometryDirectly(nullptr); }, "no geometry"},
      {"a value of 2^127",
       {},
       [](OGRFeature& f) { f.SetGeometry(std::make_unique<OGRPoint>(0x1p127, 2).get()); },
       "the X 1.7014118346046923e+38 cannot be stored"},
      {"a planar value that rounds to 2^127",
       {},
       [](OGRFeature& f) { f.SetGeometry(std::make_unique<OGRPoint>(1, 0x1p127 - 0x1p100).get()); },
       "below 2^127"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own name because the two good features leave a data base behind, which a
    // second create under that name would refuse.
    const std::string name = "OUT" + std::to_string(++run) + ".NDX";
    GdalErrors errors;
    {
      DatasetPtr out = create(name, c.options);
      ASSERT_NE(out, nullptr);
      // The layer takes any geometry type, so that the line string gets as far as CreateFeature. A
      // layer declared for lines is refused earlier, as the test of refused data bases shows.
      OGRLayer* layer = out->CreateLayer("p", nullptr, wkbUnknown, nullptr);
      ASSERT_NE(layer, nullptr);
      OGRFieldDefn text("name", OFTString);
      OGRFieldDefn date("when", OFTDate);
      layer->CreateField(&text);
      layer->CreateField(&date);
      OGRFeature good(layer->GetLayerDefn());
      good.SetGeometry(std::make_unique<OGRPoint>(1, 2).get());
      // A number in text, so the good feature passes also where "name" is the identifier or the
      // code. The date field stays unset, and that alone is no reason to refuse: the date case
      // fails only once a date is set.
      good.SetField("name", "5");
      EXPECT_EQ(layer->CreateFeature(&good), OGRERR_NONE);
      OGRFeature bad(layer->GetLayerDefn());
      bad.SetFrom(&good);
      bad.SetFID(7);
      c.set(bad);
      EXPECT_NE(layer->CreateFeature(&bad), OGRERR_NONE);
      // A successful CreateFeature may have written a FID into the feature. Clearing it makes the
      // second write a new feature and not a repeat of the first.
      good.SetFID(OGRNullFID);
      EXPECT_EQ(layer->CreateFeature(&good), OGRERR_NONE);
    }
    // One failure for the whole case, including the close: a refused feature must neither stop
    // later ones nor spoil the data base. The count of two further down covers the good feature
    // written before it and the one written after.
    ASSERT_EQ(errors.failures.size(), 1u);
    EXPECT_NE(errors.failures[0].find("feature 7 is not written: "), std::string::npos)
        << errors.failures[0];
    EXPECT_NE(errors.failures[0].find(c.message), std::string::npos) << errors.failures[0];
    DatasetPtr back = open_vector(path(name));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetLayer(0)->GetFeatureCount(TRUE), 2);
  }
}

TEST_F(DriverWrite, NumbersInTextAreTakenAndRoundedCodesSaid) {
  {
    DatasetPtr out = create("T.NDX", {"CORNERS=0 10,0 0,10 0,10 10"});
    ASSERT_NE(out, nullptr);
    OGRLayer* layer = out->CreateLayer("p", nullptr, wkbPoint, nullptr);
    OGRFieldDefn id("id", OFTString);
    OGRFieldDefn code("code", OFTString);
    layer->CreateField(&id);
    layer->CreateField(&code);
    // The first point lies inside the sheet of 0 to 10, the second at X 20 outside it, hence "1 of
    // 2". Blanks around a number and an exponent are accepted, so the identifiers read back as 42
    // and -1500. Of the codes, 7 is exact as a 4-byte real and 0.1 is not, so the warning names
    // 0.1. No option names the fields: "id" and "code" are found by name.
    for (const auto& [x, i, c] :
         {std::tuple{1.0, " 42 ", "0.1"}, std::tuple{20.0, "-1.5e3", "7"}}) {
      OGRFeature feature(layer->GetLayerDefn());
      feature.SetGeometry(std::make_unique<OGRPoint>(x, 1).get());
      feature.SetField("id", i);
      feature.SetField("code", c);
      ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
    }
    GdalErrors errors;
    out.reset();
    ASSERT_EQ(errors.warnings.size(), 2u);
    EXPECT_NE(errors.warnings[0].find("codes are stored as 4-byte reals; some were rounded (0.1 "
                                      "became 0.10000000149011612)"),
              std::string::npos)
        << errors.warnings[0];
    EXPECT_NE(errors.warnings[1].find("1 of 2 points lie outside the sheet"), std::string::npos)
        << errors.warnings[1];
  }
  DatasetPtr back = open_vector(path("T.NDX"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(own(back->GetLayer(0)->GetFeature(1))->GetFieldAsDouble("identifier"), 42);
  EXPECT_EQ(own(back->GetLayer(0)->GetFeature(2))->GetFieldAsDouble("identifier"), -1500);
}

TEST_F(DriverWrite, RefusedDataBasesLeaveNothing) {
  // A case without act expects create itself to fail. A null message means that only the absence
  // of files is checked, not what the driver says.
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::function<void(GDALDataset&)> act;  // none: the creation itself is refused
    const char* message;
  };
  const Case cases[] = {
      {"a line layer",
       {},
       [](GDALDataset& out) {
         EXPECT_EQ(out.CreateLayer("roads", nullptr, wkbLineString, nullptr), nullptr);
       },
       "points only"},
      {"a field option naming no field",
       {"IDENTIFIER_FIELD=number"},
       [](GDALDataset& out) {
         // The layer is still granted, because fields are added after it and a missing one can
         // show only when a feature arrives. The first point therefore brings the error, and the
         // second must fail too.
         OGRLayer* layer = point_layer(out, "p", nullptr);
         EXPECT_NE(add_point(*layer, 1, 2), OGRERR_NONE);
         EXPECT_NE(add_point(*layer, 3, 4), OGRERR_NONE);  // said too: the data base is gone
       },
       "IDENTIFIER_FIELD=number: the layer has no such field"},
      {"a rollback after points",
       {},
       [](GDALDataset& out) {
         // The only point belongs to the transaction, and the dataset is closed straight after the
         // rollback. The message for such a close is checked in the test on transactions.
         OGRLayer* layer = point_layer(out, "p", nullptr);
         ASSERT_EQ(out.StartTransaction(), OGRERR_NONE);
         EXPECT_EQ(add_point(*layer, 1, 2), OGRERR_NONE);
         EXPECT_EQ(out.RollbackTransaction(), OGRERR_NONE);
       },
       nullptr},
      {"an unknown variant", {"VARIANT=POLAR"}, nullptr, "VARIANT=POLAR"},
      {"corners that are not four pairs", {"CORNERS=1 2,3 4"}, nullptr, "CORNERS="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GdalErrors errors;
    {
      // All the cases share one name. That works because each must leave nothing behind; a
      // leftover would make the next create fail as well.
      DatasetPtr out = create("OUT.NDX", c.options);
      if (c.act) {
        ASSERT_NE(out, nullptr);
        c.act(*out);
      } else {
        EXPECT_EQ(out, nullptr);
      }
    }
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // element; front() is not called on an empty list.
    EXPECT_TRUE(files_of("OUT").empty()) << files_of("OUT").front();
    if (c.message != nullptr) {
      ASSERT_FALSE(errors.failures.empty());
      EXPECT_NE(errors.failures.front().find(c.message), std::string::npos)
          << errors.failures.front();
    }
  }
}

TEST_F(DriverWrite, AnExistingDataBaseIsWrittenAnewOnlyInUpdateMode) {
  make_planar();
  const std::string original = dir.read("XY.NDX");
  // Deleting the sheet changes the corners but must not touch the points, so the points are
  // compared on their own, from byte 40 on.
  const std::string original_points = dir.read("XY.LSF").substr(40);  // after the corners
  // An unusual mode to recognise later: the last check expects it to have survived all the
  // rewrites, which a new file with default permissions would not show.
  ASSERT_EQ(chmod(path("XY.NDX").c_str(), 0600), 0);
  {
    GdalErrors errors;
    EXPECT_EQ(create("XY.NDX"), nullptr);
    ASSERT_FALSE(errors.failures.empty());
    EXPECT_NE(errors.failures[0].find("XY.NDX exists: give -overwrite"), std::string::npos)
        << errors.failures[0];
  }
  {
    GdalErrors errors;
    DatasetPtr update = open_vector(path("XY.NDX"), {}, true);
    ASSERT_NE(update, nullptr);
    // The feature has no geometry either, yet the message expected is the one about adding points.
    // The refusal to append has to come before any look at the feature.
    EXPECT_NE(update->GetLayer(0)->CreateFeature(
                  std::make_unique<OGRFeature>(update->GetLayer(0)->GetLayerDefn()).get()),
              OGRERR_NONE);  // -append
    ASSERT_EQ(errors.failures.size(), 1u);
    EXPECT_NE(errors.failures[0].find("points are not added to an existing data base"),
              std::string::npos);
  }
  EXPECT_EQ(dir.read("XY.NDX"), original);
  // The sheet deleted: the same points, the corners of their extent.
  {
    GdalErrors errors;
    DatasetPtr update = open_vector(path("XY.NDX"), {}, true);
    ASSERT_NE(update, nullptr);
    // Layer 1 is the sheet. The deletion is carried out by the time the dataset is closed: the
    // points are written again with corners taken from their extent, and a warning says so.
    ASSERT_EQ(update->DeleteLayer(1), OGRERR_NONE);
    update.reset();
    ASSERT_EQ(errors.warnings.size(), 1u);
    EXPECT_NE(errors.warnings[0].find("the corners are the extent of the points"),
              std::string::npos);
  }
  EXPECT_EQ(dir.read("XY.NDX"), original);
  EXPECT_EQ(dir.read("XY.LSF").substr(40), original_points);
  // The extent is that of the stored values, so the large X appears as 500000.09375. The temporary
  // dataset lives until the comparison is done, which keeps the metadata string valid.
  EXPECT_STREQ(open_vector(path("XY.NDX"))->GetLayer(0)->GetMetadataItem("CORNERS"),
               "1.5 4649776,1.5 -2.25,500000.09375 -2.25,500000.09375 4649776");
  // -overwrite with another layer name: a new point layer, nothing deleted first.
  for (const bool delete_first : {true, false}) {
    // With the point layer deleted first, the replacement is plain and nothing is said. Without
    // it, the new layer replaces the old points unasked, and one warning tells the user. The
    // single point read back shows that nothing was appended in either round.
    GdalErrors errors;
    {
      DatasetPtr update = open_vector(path("XY.NDX"), {}, true);
      ASSERT_NE(update, nullptr);
      if (delete_first) {
        ASSERT_EQ(update->DeleteLayer(0), OGRERR_NONE);
      }
      OGRLayer* layer = point_layer(*update, "waypoints", nullptr, {"TITLE=NEW"});
      ASSERT_NE(layer, nullptr);
      ASSERT_EQ(add_point(*layer, 1, 2), OGRERR_NONE);
    }
    EXPECT_EQ(errors.warnings.size(), delete_first ? 0u : 1u);
    DatasetPtr back = open_vector(path("XY.NDX"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetLayer(0)->GetFeatureCount(TRUE), 1);
    EXPECT_STREQ(back->GetLayer(0)->GetMetadataItem("TITLE"), "NEW");
  }
  EXPECT_EQ(files_of("XY"), (std::vector<std::string>{"XY.LSF", "XY.NDX"}));
  // The word struct is needed because the function stat hides the type of the same name.
  struct stat info {};
  ASSERT_EQ(stat(path("XY.NDX").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A rollback throws away only what its transaction wrote; the points before and after it
// stay. Closing right after a rollback, or with a transaction open, writes nothing and says so.
TEST_F(DriverWrite, TransactionsKeepEverythingButWhatWasRolledBack) {
  // Point and Thrown do the same write; they differ only in whether the test expects to find the
  // point again.
  enum Step { Start, Commit, Rollback, Point, Thrown };  // Thrown: a point rolled back after
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"an empty transaction rolled back, then points", {Start, Rollback, Point, Point}},
      {"a transaction rolled back, then points", {Start, Thrown, Rollback, Point, Point}},
      {"points, then an empty transaction rolled back", {Point, Point, Start, Rollback, Point}},
      {"points, then a transaction rolled back", {Point, Start, Thrown, Rollback, Point}},
      {"a committed transaction among points", {Point, Start, Point, Point, Commit, Point}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "T" + std::to_string(++run) + ".NDX";
    std::vector<double> kept;
    {
      DatasetPtr out = create(name);
      ASSERT_NE(out, nullptr);
      OGRLayer* layer = point_layer(*out, "p", nullptr);
      ASSERT_NE(layer, nullptr);
      // Counts thrown points as well, so every point has its own identifier and a wrong survivor
      // is seen. For Point, Start, Thrown, Rollback, Point the identifiers are 1, 2 and 3, and
      // kept holds 1 and 3.
      double x = 0;
      for (const Step step : c.steps) {
        switch (step) {
          case Start:
            ASSERT_EQ(out->StartTransaction(), OGRERR_NONE);
            break;
          case Commit:
            ASSERT_EQ(out->CommitTransaction(), OGRERR_NONE);
            break;
          case Rollback:
            ASSERT_EQ(out->RollbackTransaction(), OGRERR_NONE);
            break;
          case Point:
          case Thrown:
            x += 1;
            ASSERT_EQ(add_point(*layer, x, 1, x), OGRERR_NONE);
            if (step == Point) kept.push_back(x);
            break;
        }
      }
      // Checked before the close, so the layer's own count has to follow the rollback at once; the
      // read further down then compares the file, including the order of the points.
      EXPECT_EQ(layer->GetFeatureCount(), static_cast<GIntBig>(kept.size()));
    }
    DatasetPtr back = open_vector(path(name));
    ASSERT_NE(back, nullptr);
    std::vector<double> stored;
    for (auto& feature : *back->GetLayer(0))
      stored.push_back(feature->GetFieldAsDouble("identifier"));
    EXPECT_EQ(stored, kept);
  }
  // In both rounds a point was accepted before the transaction began, and still no file may
  // appear. A rollback followed by another point is written, as the cases above show; only a close
  // directly after it is taken as giving up.
  for (const bool rolled_back : {true, false}) {
    SCOPED_TRACE(rolled_back ? "closed after a rollback" : "closed in a transaction");
    GdalErrors errors;
    {
      DatasetPtr out = create("STOP.NDX");
      OGRLayer* layer = point_layer(*out, "p", nullptr);
      ASSERT_EQ(add_point(*layer, 1, 2), OGRERR_NONE);
      ASSERT_EQ(out->StartTransaction(), OGRERR_NONE);
      if (rolled_back) {
        ASSERT_EQ(out->RollbackTransaction(), OGRERR_NONE);
      }
    }
    ASSERT_EQ(errors.failures.size(), 1u);
    EXPECT_NE(errors.failures[0].find("STOP.NDX: the data base is not written: "),
              std::string::npos)
        << errors.failures[0];
    EXPECT_TRUE(files_of("STOP").empty());
  }
}

// The smaller promises: memory folders made as needed, an honest capability to create a
// layer, one message for a missing field, and no reference the data base did not have.
TEST_F(DriverWrite, FoldersCapabilitiesMessagesAndReferences) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("MapDB");
  {
    // Calls the driver directly, because the create helper puts the name into the test's own
    // folder and this one must lie in GDAL's memory files.
    DatasetPtr out(driver->Create("/vsimem/made/as/needed/X.NDX", 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->TestCapability(ODsCCreateLayer));
    OGRLayer* layer = point_layer(*out, "p", nullptr);
    ASSERT_EQ(add_point(*layer, 1, 2), OGRERR_NONE);
    EXPECT_TRUE(out->TestCapability(ODsCCreateLayer));  // the sheet is still to come
    // Two layers are the most a data base has, points and sheet. Once both exist the capability
    // must turn false, or a client would go on to try a third.
    ASSERT_NE(out->CreateLayer("sheet", nullptr, wkbPolygon, nullptr), nullptr);
    EXPECT_FALSE(out->TestCapability(ODsCCreateLayer));
  }
  VSIStatBufL stat;
  EXPECT_EQ(VSIStatL("/vsimem/made/as/needed/X.LSF", &stat), 0);
  // Memory files belong to the whole process, so without this the folder would still be there for
  // later tests.
  VSIRmdirRecursive("/vsimem/made");

  // A field option naming no field: said once, however many features follow.
  {
    GdalErrors errors;
    {
      DatasetPtr out = create("F.NDX", {"IDENTIFIER_FIELD=number"});
      OGRLayer* layer = point_layer(*out, "p", nullptr);
      for (int i = 0; i < 50; ++i) EXPECT_NE(add_point(*layer, i, 2), OGRERR_NONE);
    }
    // Fifty refused features and the close give three messages together: the cause, one notice
    // that the data base is abandoned, and one that it is not written. A message for each feature
    // would bury the first.
    ASSERT_EQ(errors.failures.size(), 3u) << errors.failures.back();
    EXPECT_NE(errors.failures[0].find("IDENTIFIER_FIELD=number: the layer has no such field"),
              std::string::npos);
    EXPECT_NE(errors.failures[1].find("abandoned after the error above"), std::string::npos);
    EXPECT_NE(errors.failures[2].find("not written, after the error above"), std::string::npos);
  }

  // A builder's data base, its points dropped: written anew, still without a reference.
  make_geographic();
  {
    DatasetPtr update = open_vector(path("GEO.NDX"), {}, true);
    ASSERT_NE(update, nullptr);
    // Reaches the deletion of the point layer through SQL, as ogrinfo users do. The sheet remains
    // as the one layer, and the close writes a data base with no points that keeps its title.
    update->ReleaseResultSet(update->ExecuteSQL("DROP TABLE points", nullptr, nullptr));
    EXPECT_EQ(update->GetLayerCount(), 1);
  }
  EXPECT_EQ(files_of("GEO"), (std::vector<std::string>{"GEO.LSF", "GEO.NDX"}));
  DatasetPtr emptied = open_vector(path("GEO.NDX"));
  ASSERT_NE(emptied, nullptr);
  EXPECT_EQ(emptied->GetLayer(0)->GetFeatureCount(), 0);
  EXPECT_STREQ(emptied->GetLayer(0)->GetMetadataItem("TITLE"), "TEST MAP");

  // The reference of a compressed pair is the plain NAME.prj beside it.
  make_planar();
  for (const char* extension : {"NDX", "LSF"}) {
    // Opening a name under /vsigzip/ for writing compresses on the way, so the pair becomes
    // Z.NDX.gz and Z.LSF.gz.
    const std::string gz = "/vsigzip/" + path(std::string("Z.") + extension + ".gz");
    VSILFILE* file = VSIFOpenL(gz.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string bytes = dir.read(std::string("XY.") + extension);
    VSIFWriteL(bytes.data(), 1, bytes.size(), file);
    VSIFCloseL(file);
  }
  OGRSpatialReference utm;
  utm.importFromEPSG(32611);
  char* wkt = nullptr;
  utm.exportToWkt(&wkt);
  // Named without .NDX or .gz: the driver has to strip both extensions to find it. The text that
  // exportToWkt allocates belongs to the caller, hence the CPLFree.
  dir.write("Z.prj", wkt);
  CPLFree(wkt);
  DatasetPtr zipped = open_vector("/vsigzip/" + path("Z.NDX.gz"));
  ASSERT_NE(zipped, nullptr);
  ASSERT_NE(zipped->GetLayer(0)->GetSpatialRef(), nullptr);
  EXPECT_STREQ(zipped->GetLayer(0)->GetSpatialRef()->GetName(), "WGS 84 / UTM zone 11N");
}

// Every file goes through GDAL's virtual files: a copy into /vsimem/ is the builder's data
// base byte for byte, and a data base read from inside a zip gives its points.
TEST_F(DriverWrite, RoundTripsThroughMemoryAndAZip) {
  make_geographic();
  make_planar();
  // Reads through GDAL's file functions, since /vsimem/ exists only there. A file that cannot be
  // opened gives an empty string, so a missing copy fails the comparison with the builder's bytes.
  const auto virtual_bytes = [](const std::string& name) {
    std::string bytes;
    if (VSILFILE* file = VSIFOpenL(name.c_str(), "rb")) {
      char buffer[4096];
      std::size_t n = 0;
      while ((n = VSIFReadL(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
      VSIFCloseL(file);
    }
    return bytes;
  };
  const std::string zip = "/vsizip/" + path("both.zip");
  for (const std::string stem : {"GEO", "XY"}) {
    SCOPED_TRACE(stem);
    DatasetPtr source = open_vector(path(stem + ".NDX"));
    ASSERT_NE(source, nullptr);
    // Only the output format is given. Title, corners and variant must all come from what the
    // source dataset offers, or the copy would differ from the builder's files.
    const char* const arguments[] = {"-f", "MapDB", nullptr};
    GDALVectorTranslateOptions* options =
        GDALVectorTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
    GDALDatasetH handle = source.get();
    const std::string copy = "/vsimem/" + stem + ".NDX";
    // The returned dataset is closed at once, because the close finishes the files that are read
    // just below.
    GDALClose(GDALVectorTranslate(copy.c_str(), nullptr, 1, &handle, options, nullptr));
    GDALVectorTranslateOptionsFree(options);
    for (const char* extension : {".NDX", ".LSF"}) {
      const std::string bytes = virtual_bytes("/vsimem/" + stem + extension);
      EXPECT_EQ(bytes, dir.read(stem + extension)) << extension;
      VSIUnlink(("/vsimem/" + stem + extension).c_str());
      // Each member is closed before the next is opened, as GDAL writes one member of a zip at a
      // time. Reading waits for the second loop, when all four are in place.
      VSILFILE* member = VSIFOpenL((zip + "/" + stem + extension).c_str(), "wb");
      ASSERT_NE(member, nullptr);
      VSIFWriteL(bytes.data(), 1, bytes.size(), member);
      VSIFCloseL(member);
    }
  }
  for (const std::string stem : {"GEO", "XY"}) {
    DatasetPtr zipped = open_vector(zip + "/" + stem + ".NDX");
    ASSERT_NE(zipped, nullptr) << stem;
    DatasetPtr plain = open_vector(path(stem + ".NDX"));
    OGRLayer* points = zipped->GetLayer(0);
    EXPECT_EQ(points->GetFeatureCount(TRUE), 3);
    // Fetches the last point by its number instead of reading in order, so the driver has to find
    // a record inside the compressed member.
    FeaturePtr last = own(points->GetFeature(3));
    ASSERT_NE(last, nullptr);
    FeaturePtr expected = own(plain->GetLayer(0)->GetFeature(3));
    EXPECT_TRUE(last->GetGeometryRef()->Equals(expected->GetGeometryRef()));
    EXPECT_EQ(last->GetFieldAsDouble("identifier"), expected->GetFieldAsDouble("identifier"));
  }
}

// One writer at a time: a data base that another writer holds (a builder writing it) is not
// replaced, and the refused write leaves no file of its own behind.
TEST_F(DriverWrite, ADataBaseAnotherWriterHoldsIsNotReplaced) {
  make_planar();
  const std::string original = dir.read("XY.NDX");
  FileSystem& files = posix_file_system();
  // Plays the part of the other writer: the lock is taken on the index file of the existing pair
  // and held through the whole attempt.
  const int held = files.open(path("XY.NDX"), OpenMode::ReadOnly);
  files.lock(held);
  {
    GdalErrors errors;
    DatasetPtr update = open_vector(path("XY.NDX"), {}, true);
    ASSERT_NE(update, nullptr);
    // Deleting the layer and making a new one both succeed although the data base is held. The
    // refusal comes with the first point.
    ASSERT_EQ(update->DeleteLayer(0), OGRERR_NONE);
    OGRLayer* layer = point_layer(*update, "points", nullptr, {"TITLE=NEW"});
    ASSERT_NE(layer, nullptr);
    EXPECT_NE(add_point(*layer, 1, 2), OGRERR_NONE);
    ASSERT_FALSE(errors.failures.empty());
    EXPECT_NE(errors.failures[0].find("Permission denied"), std::string::npos)
        << errors.failures[0];
  }
  // Given up only after the update dataset has been closed, so the close also runs against the
  // held data base and must not replace it.
  files.close(held);
  EXPECT_EQ(dir.read("XY.NDX"), original);
  EXPECT_EQ(files_of("XY"), (std::vector<std::string>{"XY.LSF", "XY.NDX"}));
}

}  // namespace
}  // namespace mapdb::testing
