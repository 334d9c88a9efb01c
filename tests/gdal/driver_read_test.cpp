// Data bases made by the builders, read through GDAL's API: layers, values, references, fast
// paths, filters, identification and damaged files.

#include <gtest/gtest.h>

#include <cmath>

#include "ogr_spatialref.h"
#include "tests/gdal/gdal_fixture.h"

namespace mapdb::testing {
namespace {

using DriverRead = BuilderDatabases;

// Opens data bases made by the builders through GDAL and compares what the driver gives back with
// values written out here. The fixture makes the GEO and XY files, open_vector opens one of them
// by path, and the tests walk the points and sheet layers, with own taking charge of features GDAL
// hands over. Where messages matter, a GdalErrors object is set up before the calls, and its
// failures and warnings are examined afterwards.
struct Expected {
  double x, y, identifier;
};

TEST_F(DriverRead, PointsAndSheetOfBothVariants) {
  make_geographic();
  make_planar();
  struct Case {
    const char* name;
    std::vector<Expected> points;
    std::vector<std::pair<double, double>> corners;  // X Y in stored order
    double code;
  };
  // One data base is opened by its index file and the other by its coordinate file, since either
  // name must lead to the pair. Minutes and seconds are worked out in place: 34 + 51 / 60 + 1.5 /
  // 3600 = 34.850416667.
  const Case cases[] = {
      {"GEO.NDX",
       {{-118.125, 34.875, 1},
        {-118.0, 34.0 + 51.0 / 60 + 1.5 / 3600, 2},
        {-(118.0 + 6.0 / 60 + 15.25 / 3600), 34.75, 3}},
       {{-118.125, 34.875}, {-118.125, 34.75}, {-118.0, 34.75}, {-118.0, 34.875}},
       7},
      // Planar values are 4-byte reals.
      {"XY.LSF",
       {{1.5, -2.25, 7}, {100.5, 200.25, 8}, {500000.1f, 4649776.2f, 9}},
       {{0, 50}, {0, 0}, {100, 0}, {100, 50}},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DatasetPtr dataset = open_vector(path(c.name));
    ASSERT_NE(dataset, nullptr);
    EXPECT_STREQ(dataset->GetDriver()->GetDescription(), "MapDB");
    ASSERT_EQ(dataset->GetLayerCount(), 2);
    OGRLayer* points = dataset->GetLayerByName("points");
    ASSERT_NE(points, nullptr);
    EXPECT_TRUE(points->TestCapability(OLCFastFeatureCount));
    EXPECT_EQ(points->GetFeatureCount(FALSE), 3);
    std::size_t k = 0;
    for (auto& feature : *points) {
      ASSERT_LT(k, c.points.size());
      // k steps past the point here, so from now on it is the one-based number: the first point
      // has FID 1 and, after the title and four corners, coordinate record 5 + 1 = 6.
      const Expected& e = c.points[k++];
      EXPECT_EQ(feature->GetFID(), static_cast<GIntBig>(k));
      const auto* point = feature->GetGeometryRef()->toPoint();
      // Near equality, because a sum of degrees, minutes and seconds can differ in its last bits;
      // the corners below are exact binary fractions and are compared exactly.
      EXPECT_DOUBLE_EQ(point->getX(), e.x);
      EXPECT_DOUBLE_EQ(point->getY(), e.y);
      EXPECT_EQ(feature->GetFieldAsDouble("identifier"), e.identifier);
      EXPECT_EQ(feature->GetFieldAsDouble("code"), c.code);
      EXPECT_EQ(feature->GetFieldAsDouble("first_record"), 5.0 + static_cast<double>(k));
      EXPECT_EQ(feature->GetFieldAsDouble("last_record"), 5.0 + static_cast<double>(k));
    }
    EXPECT_EQ(k, c.points.size());

    OGRLayer* sheet = dataset->GetLayerByName("sheet");
    ASSERT_NE(sheet, nullptr);
    FeaturePtr polygon = own(sheet->GetNextFeature());
    ASSERT_NE(polygon, nullptr);
    const OGRLinearRing* ring = polygon->GetGeometryRef()->toPolygon()->getExteriorRing();
    ASSERT_EQ(ring->getNumPoints(), 5);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(ring->getX(i), c.corners[i].first) << i;
      EXPECT_EQ(ring->getY(i), c.corners[i].second) << i;
    }
    EXPECT_TRUE(ring->get_IsClosed());
    EXPECT_EQ(own(sheet->GetNextFeature()), nullptr);
    OGREnvelope extent;
    EXPECT_EQ(sheet->GetExtent(&extent, FALSE), OGRERR_NONE);
    // Corners 0 and 2 are opposite, so they hold both X limits; 0 and 1 are the ends of the left
    // side and hold both Y limits.
    EXPECT_EQ(extent.MinX, std::min(c.corners[0].first, c.corners[2].first));
    EXPECT_EQ(extent.MaxY, std::max(c.corners[0].second, c.corners[1].second));
  }
}

TEST_F(DriverRead, ReferenceAndVariantOptions) {
  make_geographic();
  make_planar();
  {
    DatasetPtr geo = open_vector(path("GEO.NDX"));
    ASSERT_NE(geo, nullptr);
    const OGRSpatialReference* srs = geo->GetLayer(0)->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "4326");
    EXPECT_NE(geo->GetMetadataItem("DATUM"), nullptr) << "the datum is said to be unrecorded";
    EXPECT_STREQ(geo->GetLayer(0)->GetMetadataItem("TITLE"), "TEST MAP");
  }
  {
    DatasetPtr geo = open_vector(path("GEO.NDX"), {"CRS=EPSG:4267"});
    ASSERT_NE(geo, nullptr);
    const OGRSpatialReference* srs = geo->GetLayer(0)->GetSpatialRef();
    ASSERT_NE(srs, nullptr);
    EXPECT_STREQ(srs->GetAuthorityCode(nullptr), "4267");
    EXPECT_EQ(geo->GetMetadataItem("DATUM"), nullptr);
    // Longitude first whatever the reference's axis order.
    FeaturePtr first = own(geo->GetLayer(0)->GetFeature(1));
    EXPECT_EQ(first->GetGeometryRef()->toPoint()->getX(), -118.125);
  }
  {
    DatasetPtr xy = open_vector(path("XY.NDX"));
    ASSERT_NE(xy, nullptr);
    EXPECT_EQ(xy->GetLayer(0)->GetSpatialRef(), nullptr);
    EXPECT_STREQ(xy->GetLayer(0)->GetMetadataItem("VARIANT"), "XY");
  }
  GdalErrors errors;
  EXPECT_EQ(open_vector(path("XY.NDX"), {"CRS=no such thing"}), nullptr);
  EXPECT_EQ(open_vector(path("XY.NDX"), {"VARIANT=POLAR"}), nullptr);
  ASSERT_EQ(errors.failures.size(), 2u);
  EXPECT_NE(errors.failures[0].find("CRS="), std::string::npos);
  EXPECT_NE(errors.failures[1].find("VARIANT=POLAR"), std::string::npos);
}

TEST_F(DriverRead, RandomAccessAndFiltersAgreeWithTheStream) {
  make_planar();
  DatasetPtr dataset = open_vector(path("XY.NDX"));
  ASSERT_NE(dataset, nullptr);
  OGRLayer* points = dataset->GetLayer(0);
  EXPECT_TRUE(points->TestCapability(OLCRandomRead));
  // Going backwards, a direct read cannot succeed merely by following the stream's position; the
  // reset then lets the stream count up to the same point.
  for (GIntBig fid = 3; fid >= 1; --fid) {
    FeaturePtr direct = own(points->GetFeature(fid));
    ASSERT_NE(direct, nullptr);
    points->ResetReading();
    FeaturePtr streamed{nullptr, &OGRFeature::DestroyFeature};
    for (GIntBig k = 0; k < fid; ++k) streamed = own(points->GetNextFeature());
    EXPECT_TRUE(direct->Equal(streamed.get())) << fid;
  }
  EXPECT_EQ(own(points->GetFeature(0)), nullptr);
  EXPECT_EQ(own(points->GetFeature(4)), nullptr);

  ASSERT_EQ(points->SetAttributeFilter("identifier = 8"), OGRERR_NONE);
  EXPECT_EQ(points->GetFeatureCount(TRUE), 1);
  // Filters combine in GDAL: left on, this one would cut the next count from 2 (points 7 and 8) to
  // 1.
  points->SetAttributeFilter(nullptr);
  points->SetSpatialFilterRect(0, -10, 200, 300);
  EXPECT_EQ(points->GetFeatureCount(TRUE), 2);
  points->SetSpatialFilter(nullptr);
  EXPECT_EQ(points->GetFeatureCount(FALSE), 3);
}

TEST_F(DriverRead, IdentifiedByThePairOfFilesOtherFilesRefusedQuietly) {
  make_planar();
  dir.write("MIXED.ndx", dir.read("XY.NDX"));  // the other file in capitals
  dir.write("MIXED.LSF", dir.read("XY.LSF"));
  EXPECT_NE(open_vector(path("MIXED.ndx")), nullptr);
  dir.write("TEXT.NDX", "not a map data base at all\n");
  dir.write("TEXT.LSF", "nor this\n");
  dir.write("ALONE.NDX", dir.read("XY.NDX"));  // no coordinate file
  dir.write("OTHER.txt", dir.read("XY.NDX"));
  GdalErrors errors;
  // TEXT is a full pair refused for its contents, ALONE has good contents but no partner, and
  // OTHER carries the wrong extension.
  for (const char* name : {"TEXT.NDX", "TEXT.LSF", "ALONE.NDX", "OTHER.txt"}) {
    GDALOpenInfo info(path(name).c_str(), GA_ReadOnly);
    // Identify may also answer -1 for undecided, which would fail here: the driver must give a
    // definite no.
    EXPECT_FALSE(GetGDALDriverManager()->GetDriverByName("MapDB")->pfnIdentify(&info)) << name;
  }
  // GDAL offers files of other formats to its drivers as well, so a refusal has to stay silent.
  EXPECT_TRUE(errors.failures.empty());
  EXPECT_TRUE(errors.warnings.empty());
}

TEST_F(DriverRead, DamagedDataBasesGiveErrorsAndNoInventedPoints) {
  make_planar();
  const std::string index = dir.read("XY.NDX");
  const std::string coordinates = dir.read("XY.LSF");
  {
    // The last point's coordinate record cut in half.
    dir.write("XY.LSF", coordinates.substr(0, coordinates.size() - 4));
    GdalErrors errors;
    DatasetPtr dataset = open_vector(path("XY.NDX"));
    ASSERT_NE(dataset, nullptr);
    ASSERT_FALSE(errors.warnings.empty());
    EXPECT_NE(errors.warnings.back().find("incomplete"), std::string::npos);
    OGRLayer* points = dataset->GetLayer(0);
    // The index header still says 3; a forced count, a walk and a direct read must all leave the
    // third point out.
    EXPECT_EQ(points->GetFeatureCount(TRUE), 2);
    std::size_t n = 0;
    for (auto& feature : *points) {
      EXPECT_NE(feature->GetGeometryRef(), nullptr);
      ++n;
    }
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(own(points->GetFeature(3)), nullptr);
  }
  {
    // Shorter than the title and corner records: no data base.
    dir.write("XY.LSF", coordinates.substr(0, 20));
    GdalErrors errors;
    EXPECT_EQ(open_vector(path("XY.NDX")), nullptr);
    ASSERT_FALSE(errors.failures.empty());
    EXPECT_NE(errors.failures.front().find("not a map data base"), std::string::npos);
  }
  {
    // A point record with a real no writer makes: read, with a warning naming it.
    dir.write("XY.LSF", coordinates);
    std::string damaged = index;
    // Records are 20 bytes with the header first, so byte 40 starts point 2; its code is at offset
    // 8 and that real's exponent byte at 11.
    damaged[2 * 20 + 8] = 1;  // point 2's code: exponent byte 0 with other bytes not 0
    damaged[2 * 20 + 11] = 0;
    dir.write("XY.NDX", damaged);
    GdalErrors errors;
    DatasetPtr dataset = open_vector(path("XY.NDX"));
    ASSERT_NE(dataset, nullptr);
    std::size_t n = 0;
    for (auto& feature : *dataset->GetLayer(0)) {
      (void)feature;
      ++n;
    }
    EXPECT_EQ(n, 3u);
    ASSERT_EQ(errors.warnings.size(), 1u);
    // Records count from 1 with the header as the first, so point 2 is in record 3.
    EXPECT_NE(errors.warnings[0].find("record 3"), std::string::npos) << errors.warnings[0];
  }
}

}  // namespace
}  // namespace mapdb::testing
