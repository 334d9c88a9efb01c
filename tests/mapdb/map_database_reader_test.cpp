/*
 * Checks that MapDatabaseReader gives back what MapDatabase wrote, and that it reports damaged or
 * missing files in the right way. The Reading fixture writes an index and a coordinate file into a
 * temporary directory; tests then damage, cut or replace those files and open them again. A full
 * read is construction, next_point until it returns false, then finish, after which the totals,
 * the lengths and complete() are looked at. Trouble comes out in two ways: a DatabaseReadError
 * ends the read, while findings go to a sink and the read carries on. The checks of single reals
 * and of the length rule need no files.
 */
#include "mapdb/map_database_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "mapdb/map_database.h"
#include "services/files/channels.h"
#include "services/files/file_system.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using testing::FaultFileSystem;
using testing::FsCall;
using testing::TempDir;

// The bytes are in file order: the exponent comes last, and the top bit of b2 is the sign. The
// leading 1 of the mantissa is not stored, so 0, 0, 0x20, 0x83 is 1.25 * 2^2 = 5.0.
FileReal4 bytes4(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return {b0, b1, b2, b3};
}

// Latitude comes before longitude, and the corners run north-west, south-west, south-east,
// north-east. The values are multiples of 1/8, exact in binary, so the tables can be compared with
// EXPECT_EQ.
const CornerTable kSheet = {
    {{34.875, -118.125}, {34.75, -118.125}, {34.75, -118.0}, {34.875, -118.0}}};
const CornerTable kPlane = {{{0.0, 50.0}, {0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}}};

// Point k of the data bases written here.
double point_a(MapVariant variant, int k) {
  // A planar coordinate is stored as a 4-byte real, hence the float; a geographic one keeps the
  // full double. With these steps geographic point 10,000 is at latitude 34.85, still inside
  // kSheet.
  return variant == MapVariant::Geographic ? 34.75 + k * 1e-5 : static_cast<float>(k * 0.5);
}
// Planar point 10,000 is at (5000, -1500), far outside kPlane, and the round trip still expects no
// finding: the corners put no bounds on the points.
double point_b(MapVariant variant, int k) {
  return variant == MapVariant::Geographic ? -118.125 + k * 3e-6
                                           : static_cast<float>(1000.0 - k * 0.25);
}

struct Reading : ::testing::Test {
  TempDir dir;
  // Every reader made by open() appends here and nothing empties it in between, so a test that
  // opens several readers and then looks at the findings has to clear it first.
  std::vector<Finding> findings;

  // A data base written by the writer, as the builders write it: point k has code 3 and
  // identifier 100 + k.
  void write(MapVariant variant, int points, const std::string& title, const std::string& name,
             const CornerTable* corners = nullptr) {
    Channels channels;
    MapDatabase database(channels, posix_file_system(), variant);
    database.open(dir.file(name + ".NDX"), dir.file(name + ".LSF"));
    const CornerTable& table =
        corners ? *corners : (variant == MapVariant::Geographic ? kSheet : kPlane);
    // Sixteen spaces are enough to fill the longer title; the cut then gives the exact record
    // width. "PLAN" becomes "PLAN" and four spaces in a planar data base, and a title of 16
    // characters would lose its second half there.
    const std::string padded = (title + std::string(16, ' ')).substr(0, title_length(variant));
    // The first header counts no points, and its last coordinate record is 5: the title and the
    // four corners. The header after the loop replaces it with the real counts.
    database.write_header({0, 5, 5}, padded, table);
    for (int k = 1; k <= points; ++k) {
      const auto n = static_cast<float>(k);
      // Coordinate records 1 to 5 belong to the header, so point 1 goes to record 6 and point k to
      // record 5 + k.
      database.write_point(n, 5 + n, point_a(variant, k), point_b(variant, k), 3, 100 + n);
    }
    database.write_header({static_cast<float>(points), 5, 5.0f + points}, padded, table);
    database.close();
  }

  MapDatabaseReader open(const std::string& name, std::optional<MapVariant> variant,
                         FileSystem& files = posix_file_system()) {
    // The sink holds a pointer to the fixture, so a reader must not outlive the test that opened
    // it. An empty variant makes the reader work it out from the files.
    return MapDatabaseReader(files, dir.file(name + ".NDX"), dir.file(name + ".LSF"), variant,
                             [this](const Finding& finding) { findings.push_back(finding); });
  }
};

TEST(FileReals, FaultsOfTheBytesNoWriterWrites) {
  EXPECT_EQ(file_real_fault(bytes4(0, 0, 0, 0)), "");
  EXPECT_EQ(file_real_fault(bytes4(0, 0, 0x20, 0x83)), "");  // 5.0
  EXPECT_EQ(file_real_fault(bytes4(0, 0, 0x80, 0x81)), "");  // -1.0
  EXPECT_EQ(file_real_fault(bytes4(0xFF, 0xFF, 0xFF, 0xFF)), "");
  EXPECT_EQ(file_real_fault(bytes4(1, 0, 0, 0)), "exponent byte 0 with other bytes not 0");
  // A zero with only its sign bit set is refused as well: with exponent byte 0, the other three
  // bytes must all be 0.
  EXPECT_EQ(file_real_fault(bytes4(0, 0, 0x80, 0)), "exponent byte 0 with other bytes not 0");
  // Exponent byte e stands for 2^(e - 129). Bytes 1 and 2 would give 2^-128 and 2^-127, below the
  // smallest normal float; byte 3 gives 2^-126, which is that smallest one, and passes.
  EXPECT_EQ(file_real_fault(bytes4(0, 0, 0, 1)), "exponent below the range of a 4-byte real");
  EXPECT_EQ(file_real_fault(bytes4(0, 0, 0, 2)), "exponent below the range of a 4-byte real");
  EXPECT_EQ(file_real_fault(bytes4(0, 0, 0, 3)), "");

  EXPECT_EQ(file_real_fault(FileReal8{0, 0, 0, 0, 0, 0x80, 0x0B, 0x86}), "");  // 34.875
  // The file's 8-byte mantissa stores 55 bits and a double only 52, so the low three bits of the
  // first byte must be 0: 0xF8 passes, 1 and 4 do not. Exponent byte 1 is fine here, because a
  // double reaches far below 2^-128.
  EXPECT_EQ(file_real_fault(FileReal8{0xF8, 0, 0, 0, 0, 0, 0, 1}), "");
  EXPECT_EQ(file_real_fault(FileReal8{0, 0, 0, 0, 0, 0, 0x80, 0}),
            "exponent byte 0 with other bytes not 0");
  EXPECT_EQ(file_real_fault(FileReal8{1, 0, 0, 0, 0, 0, 0, 0x81}),
            "mantissa bits beyond the precision of an 8-byte real");
  EXPECT_EQ(file_real_fault(FileReal8{4, 0, 0, 0, 0, 0, 0, 0x81}),
            "mantissa bits beyond the precision of an 8-byte real");
  // Every encoding the writer makes is valid.
  for (const double x : {0.0, 1e-38, -2.5, 34.01694444444445, 1.5e38}) {
    EXPECT_EQ(file_real_fault(encode_real8(x)), "") << x;
    // As a float, 1e-38 lies below 2^-126, about 1.18e-38, so this also covers a value under the
    // normal range: whatever the encoder makes of it must pass the check.
    EXPECT_EQ(file_real_fault(encode_real4(static_cast<float>(x))), "") << x;
  }
}

// Large enough that both files span several blocks of the reader.
TEST_F(Reading, ReadsBackWhatTheWriterWroteInBothVariants) {
  for (const MapVariant variant : {MapVariant::Geographic, MapVariant::Planar}) {
    SCOPED_TRACE(variant == MapVariant::Geographic ? "geographic" : "planar");
    const int points = 10000;
    const std::string name = variant == MapVariant::Geographic ? "GEO" : "XY";
    write(variant, points, "TEST MAP", name);
    // Both rounds of the loop share one fixture, and the last check of a round wants no findings
    // from its own reader.
    findings.clear();
    MapDatabaseReader reader = open(name, std::nullopt);
    EXPECT_EQ(reader.variant(), variant);
    EXPECT_EQ(reader.header().point_count, 10000.0f);
    EXPECT_EQ(reader.header().header_record_count, 5.0f);
    EXPECT_EQ(reader.header().last_coordinate_record, 10005.0f);
    EXPECT_EQ(reader.title(), std::string("TEST MAP        ").substr(0, title_length(variant)));
    EXPECT_EQ(reader.corners(), variant == MapVariant::Geographic ? kSheet : kPlane);
    ASSERT_TRUE(reader.points_readable());
    PointEntry point;
    int k = 0;
    while (reader.next_point(point)) {
      ++k;
      ASSERT_EQ(point.ordinal, static_cast<std::uint64_t>(k));
      ASSERT_EQ(point.first, 5.0f + k);
      ASSERT_EQ(point.last, 5.0f + k);
      ASSERT_EQ(point.code, 3.0f);
      ASSERT_EQ(point.identifier, 100.0f + k);
      ASSERT_EQ(point.zero, 0.0f);
      ASSERT_TRUE(point.has_coordinates);
      // Exact comparison is right in both variants: a double fits the longer mantissa of the
      // file's 8-byte real without rounding, and the planar values are small multiples of 0.25,
      // which a float holds exactly.
      ASSERT_EQ(point.latitude_or_x, point_a(variant, k));
      ASSERT_EQ(point.longitude_or_y, point_b(variant, k));
    }
    // The loop checks only the points it is given, so this count is what catches a read that stops
    // early.
    EXPECT_EQ(k, points);
    reader.finish();
    // The header takes one index record and five coordinate records. For 10,000 points that is
    // 10,001 * 20 = 200,020 index bytes, and 160,080 geographic or 80,040 planar coordinate bytes.
    EXPECT_EQ(reader.index_length(), 20u * (points + 1));
    EXPECT_EQ(reader.coordinate_length(), coordinate_record_length(variant) * (points + 5));
    EXPECT_TRUE(reader.complete());
    EXPECT_EQ(reader.problem_count(), 0u);
    EXPECT_TRUE(findings.empty()) << findings.front().text;
  }
}

TEST_F(Reading, TheVariantIsToldFromTheFiles) {
  // Planar: its coordinate file is too short for a geographic one.
  write(MapVariant::Planar, 0, "PLAN", "P0");
  // Geographic: its title's second half read as a planar corner is no plausible number.
  write(MapVariant::Geographic, 0, "TEST MAP", "G0");
  // A title whose second half reads as plausible planar reals: the length tells.
  write(MapVariant::Geographic, 2, "abcdefghijklmnop", "G1");
  // The same written over a longer one: neither the content nor the lengths tell.
  write(MapVariant::Geographic, 9, "abcdefghijklmnop", "G2");
  // Writing over a file does not shorten it: 14 records of 16 bytes stay, 224 bytes, while the new
  // header names 7 as its last record. That is more than the 112 bytes of a geographic file of 7
  // records, so the length proves nothing.
  write(MapVariant::Geographic, 2, "abcdefghijklmnop", "G2");
  // A planar data base over a longer one, its coordinate file exactly as long as a
  // geographic one of its count: its title record tells.
  write(MapVariant::Planar, 7, "PLAN", "P1");
  // The file keeps the 12 records of 8 bytes from the first write, 96 bytes, which is also 6
  // records of 16 bytes for the new last record 6. By length alone it would pass as geographic.
  write(MapVariant::Planar, 1, "PLAN", "P1");

  struct Case {
    const char* name;
    std::optional<MapVariant> variant;
    VariantSource source;
  } cases[] = {
      {"P0", MapVariant::Planar, VariantSource::Content},
      {"G0", MapVariant::Geographic, VariantSource::Content},
      {"G1", MapVariant::Geographic, VariantSource::Lengths},
      {"G2", std::nullopt, VariantSource::Lengths},
      {"P1", MapVariant::Planar, VariantSource::Content},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.variant) {
      try {
        open(c.name, std::nullopt);
        ADD_FAILURE() << "the variant was told";
      } catch (const DatabaseReadError& e) {
        EXPECT_EQ(e.failure(), ReadFailure::VariantUnknown);
        EXPECT_NE(std::string(e.what()).find("cannot tell whether"), std::string::npos);
      }
      // Given, it reads.
      MapDatabaseReader reader = open(c.name, MapVariant::Geographic);
      EXPECT_EQ(reader.variant_source(), VariantSource::Given);
      continue;
    }
    MapDatabaseReader reader = open(c.name, std::nullopt);
    EXPECT_EQ(reader.variant(), *c.variant);
    EXPECT_EQ(reader.variant_source(), c.source);
    // After the length was measured the file is read from its start again.
    PointEntry point;
    // P0 and G0 hold no points, so next_point may return false for them; for the others the first
    // point must come.
    ASSERT_TRUE(reader.next_point(point) || reader.header().point_count == 0);
    if (reader.header().point_count > 0) {
      EXPECT_EQ(point.latitude_or_x, point_a(*c.variant, 1));
    }
  }
}

// With last record 7, a planar file needs 7 * 8 = 56 bytes and a geographic one 7 * 16 = 112.
// Exactly 112 is geographic, and the lengths tried from 56 up to 111 are planar, since a planar
// file may keep an old tail. At 55 neither fits, and at 120 either could have a tail.
TEST_F(Reading, TheLengthRulesOfTheVariant) {
  VariantEvidence evidence;
  evidence.last_record = 7;
  const std::pair<std::uint64_t, std::optional<MapVariant>> cases[] = {
      {112, MapVariant::Geographic}, {56, MapVariant::Planar}, {64, MapVariant::Planar},
      {111, MapVariant::Planar},     {120, std::nullopt},      {55, std::nullopt}};
  for (const auto& [length, variant] : cases) {
    evidence.length = length;
    EXPECT_EQ(variant_from_lengths(evidence), variant) << length;
  }
  evidence.last_record.reset();
  EXPECT_EQ(variant_from_lengths(evidence), std::nullopt);
}

TEST_F(Reading, FilesThatAreNoDataBase) {
  write(MapVariant::Planar, 0, "PLAN", "XY");
  struct Case {
    const char* index;
    const char* coordinates;
    std::optional<MapVariant> variant;
    const char* message;
  } cases[] = {
      {"nineteen bytes long", nullptr, std::nullopt, "holds 19 bytes, less than its header"},
      {nullptr, "too short", std::nullopt, "holds 9 bytes, less than its title and corner"},
      // Long enough for a planar data base, not for the geographic one given.
      {nullptr, nullptr, MapVariant::Geographic, "holds 40 bytes, less than its title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Undoes the damage of the case before, so each case spoils at most one file of a good pair. A
    // null entry leaves that file as written here.
    write(MapVariant::Planar, 0, "PLAN", "XY");
    if (c.index) dir.write("XY.NDX", c.index);
    if (c.coordinates) dir.write("XY.LSF", c.coordinates);
    try {
      open("XY", c.variant);
      ADD_FAILURE() << "read";
    } catch (const DatabaseReadError& e) {
      EXPECT_EQ(e.failure(), ReadFailure::NotADatabase);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(Reading, FilesThatCannotBeOpenedOrRead) {
  write(MapVariant::Planar, 3, "PLAN", "XY");
  // Reads a whole data base and returns the error number and message, or 0 and an empty string if
  // nothing failed. The error may come from the constructor, from next_point or from finish; all
  // three count the same.
  const auto failure = [&](const std::string& name, FileSystem& files) {
    try {
      MapDatabaseReader reader = open(name, std::nullopt, files);
      PointEntry point;
      while (reader.next_point(point)) {
      }
      reader.finish();
    } catch (const DatabaseReadError& e) {
      EXPECT_EQ(e.failure(), ReadFailure::FileError);
      return std::make_pair(e.error_number(), std::string(e.what()));
    }
    return std::make_pair(0, std::string());
  };
  auto [number, message] = failure("NONE", posix_file_system());
  EXPECT_EQ(number, 53);
  EXPECT_EQ(message, dir.file("NONE.NDX") + ": File not found");
  std::tie(number, message) = failure("nodir/XY", posix_file_system());
  EXPECT_EQ(number, 76);

  // A directory where the coordinate file should be.
  dir.write("D.NDX", dir.read("XY.NDX"));
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("D.LSF")));
  std::tie(number, message) = failure("D", posix_file_system());
  EXPECT_EQ(number, 75);
  EXPECT_EQ(message, dir.file("D.LSF") + ": Path/File access error");

  // A read refused halfway: the first read of each file goes through, the third fails.
  FaultFileSystem files;
  files.fail(FsCall::Read, EIO, 3);
  std::tie(number, message) = failure("XY", files);
  EXPECT_EQ(number, 57);
  // The exception has already left the lambda, so the reader is gone, and both files must have
  // been closed on that path.
  EXPECT_EQ(files.open_descriptors(), 0);
}

TEST_F(Reading, CountsBeyondTheFilesEndWhereTheFilesEnd) {
  write(MapVariant::Planar, 2, "PLAN", "XY");
  std::string index = dir.read("XY.NDX");
  // A whole point count of 2^100, its last record 5 more.
  const FileReal4 huge = encode_real4(0x1p100f);
  // In a 4-byte real, 2^100 + 5 rounds to 2^100, so the same four bytes serve as the point count
  // and as a last record that agrees with it. The header stays consistent and the points stay
  // readable.
  index.replace(0, 4, reinterpret_cast<const char*>(huge.data()), 4);
  index.replace(8, 4, reinterpret_cast<const char*>(huge.data()), 4);
  dir.write("XY.NDX", index);

  MapDatabaseReader reader = open("XY", MapVariant::Planar);
  ASSERT_TRUE(reader.points_readable());
  PointEntry point;
  int points = 0;
  while (reader.next_point(point)) ++points;
  EXPECT_EQ(points, 2);
  reader.finish();
  EXPECT_FALSE(reader.complete());
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].kind, FindingKind::Missing);
  EXPECT_EQ(findings[0].file, DatabaseFile::Index);
  // The index file holds the header and two points, records 1 to 3, so record 4 is the first one
  // missing.
  EXPECT_EQ(findings[0].record, 4u);
  EXPECT_EQ(findings[0].text,
            "missing: the file ends after record 3, but the header counts "
            "1.2676506e+30 points");
  // Never reached by the points, the coordinate file is found short by its length.
  EXPECT_EQ(findings[1].kind, FindingKind::Missing);
  EXPECT_EQ(findings[1].file, DatabaseFile::Coordinate);
  // Two points and the five header records make 7 coordinate records, so the first one missing is
  // 8.
  EXPECT_EQ(findings[1].record, 8u);
}

// A sink that wants only some kinds gets only those, and the count still counts them all.
TEST_F(Reading, FindingsOutsideTheSinksInterestAreCountedNotPassed) {
  write(MapVariant::Planar, 3, "PLAN", "XY");
  std::string index = dir.read("XY.NDX");
  // Index record 3 belongs to point 2 and starts at byte 40; its fifth field is at byte 56. The
  // length 4 is needed because the bytes begin with zeros, which would otherwise end the string at
  // once.
  index.replace(2 * 20 + 16, 4, std::string("\0\0\0\x81", 4));  // point 2's zero field: 1
  dir.write("XY.NDX", index);
  dir.write("XY.LSF", dir.read("XY.LSF").substr(0, 7 * 8));  // point 3's record missing
  for (const bool all : {true, false}) {
    SCOPED_TRACE(all);
    std::vector<FindingKind> kinds;
    MapDatabaseReader reader(
        posix_file_system(), dir.file("XY.NDX"), dir.file("XY.LSF"), MapVariant::Planar,
        [&](const Finding& finding) { kinds.push_back(finding.kind); },
        [&](FindingKind kind) { return all || kind == FindingKind::Missing; });
    PointEntry point;
    while (reader.next_point(point)) {
    }
    reader.finish();
    // The count is 2 in both rounds, even where the filter keeps the Problem finding from the
    // sink.
    EXPECT_EQ(reader.problem_count(), 2u);
    const std::vector<FindingKind> expected =
        all ? std::vector{FindingKind::Problem, FindingKind::Missing}
            : std::vector{FindingKind::Missing};
    EXPECT_EQ(kinds, expected);
  }
}

}  // namespace
}  // namespace mapdb
