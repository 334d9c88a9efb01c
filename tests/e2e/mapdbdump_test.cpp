// mapdbdump run end to end on the data bases that geomapdb and xymapdb make in line mode, on
// copies of them with one fault each, and on files that are no data base.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/hex_bytes.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using testing::bytes_of;
using testing::TempDir;

using DumpRun = testing::ArgumentsRun;

// Builds small data bases with the real builders, damages their files byte by byte where a test
// needs it, and runs mapdbdump on them. Offsets count from 0 while records count from 1: index
// record n starts at 20(n - 1), and coordinate record n at 16(n - 1) in MYDB or 8(n - 1) in XY.
struct Mapdbdump : ::testing::Test {
  TempDir dir;

  // Standard output and standard error are kept apart, so tests can require that a failed dump
  // puts nothing among the data.
  DumpRun dump(const std::vector<std::string>& arguments) {
    return testing::run_with_arguments(dir.path(), "mapdbdump", arguments);
  }
  // MYDB: three points of geomapdb on a 7 1/2 minute sheet.
  void make_geographic() {
    // The third point has lower-case letters, south and east, so one data base covers both signs
    // of each coordinate.
    dir.write("points.txt",
              "0000134 52 30.000N118 07 30.000W\r\n"
              "0000234 01 01.000N000 00 00.000E\r\n"
              "0000304 37 30.000s070 00 00.000e\r\n");
    const testing::ProgramResult result = testing::run_in(
        dir.path(), "geomapdb", "MYDB\nTEST MAP\n1\n34,52,30,N,118,7,30,W\npoints.txt\n7\nN\n");
    // ASSERT_ macros need a function that returns void, and a failure here leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(result.exit_code, 0) << result.output;
  }
  // XY: three points of xymapdb, corner option 1; written over an older one when asked.
  void make_planar(const std::string& points = "7,1.5,-2.25\r\n8,100.5,200.25\r\n9 0 10\r\n",
                   bool over_an_older_one = false) {
    dir.write("pts.txt", points);
    // The builder asks before it writes over a data base. The reply belongs between name and
    // title, and only then; otherwise the "Y" would be taken as the title.
    const std::string overwrite = over_an_older_one ? "Y\n" : "";
    const testing::ProgramResult result = testing::run_in(
        dir.path(), "xymapdb", "XY\n" + overwrite + "PLAN\n1\n100,50\npts.txt\n3\nN\n");
    ASSERT_EQ(result.exit_code, 0) << result.output;
  }
  // Replaces bytes of a data base file.
  void poke(const std::string& file, std::size_t offset, const std::string& bytes) {
    std::string contents = dir.read(file);
    // The bytes must fit inside the file, so a poke changes values but never the length; a changed
    // length would be a second fault.
    ASSERT_LE(offset + bytes.size(), contents.size());
    contents.replace(offset, bytes.size(), bytes);
    dir.write(file, contents);
  }
  // Takes bytes off the end. The count must not exceed the file's size, since the unsigned
  // subtraction would wrap and leave the file whole.
  void cut(const std::string& file, std::size_t bytes) {
    const std::string contents = dir.read(file);
    dir.write(file, contents.substr(0, contents.size() - bytes));
  }
};

// One data base read through the text, check, GeoJSON and SVG outputs. The name may be given bare
// or with either file's extension, and the output names it without one.
TEST_F(Mapdbdump, GeographicDataBaseOfGeomapdb) {
  make_geographic();
  const DumpRun text = dump({"MYDB"});
  EXPECT_EQ(text.exit_code, 0) << text.err;
  // Corners print in stored order, and each point shows its identifier, code, and first and last
  // coordinate record. Numbers take the shortest digits, so -118 has no decimals.
  EXPECT_EQ(text.out,
            "data base: MYDB (geographic)\n"
            "point count: 3\n"
            "header record count: 5\n"
            "last coordinate record: 8\n"
            "title: \"TEST MAP        \"\n"
            "north-west corner: 34.875 -118.125\n"
            "south-west corner: 34.75 -118.125\n"
            "south-east corner: 34.75 -118\n"
            "north-east corner: 34.875 -118\n"
            "identifier code first last latitude longitude\n"
            "1 7 6 6 34.875 -118.125\n"
            "2 7 7 7 34.01694444444445 0\n"
            "3 7 8 8 -4.625 70\n");
  EXPECT_EQ(text.err, "");

  const DumpRun check = dump({"--check", "MYDB.NDX"});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_EQ(check.out,
            "MYDB: geographic data base (told by its title and corner records)\n"
            "header: point count 3, header record count 5, last coordinate record 8\n"
            "MYDB.NDX: 80 bytes\n"
            "MYDB.LSF: 128 bytes\n"
            "MYDB: consistent\n");

  const DumpRun json = dump({"--format", "geojson", "MYDB.LSF"});
  EXPECT_EQ(json.exit_code, 0);
  // GeoJSON puts longitude first, so the stored pair -4.625, 70 comes out reversed.
  EXPECT_NE(json.out.find("\"geometry\":{\"type\":\"Point\",\"coordinates\":[70,-4.625]}}\n]}\n"),
            std::string::npos)
      << json.out;
  const DumpRun svg = dump({"--geo", "--format", "svg", "MYDB"});
  EXPECT_EQ(svg.exit_code, 0);
  // The picture labels a point with its identifier.
  EXPECT_NE(svg.out.find(">3</text>"), std::string::npos);
}

TEST_F(Mapdbdump, PlanarDataBaseOfXymapdbAndOneWrittenOverAnOlderOne) {
  make_planar();
  const DumpRun csv = dump({"--format", "csv", "XY"});
  EXPECT_EQ(csv.exit_code, 0) << csv.err;
  // The blank-separated line "9 0 10" gives the same kind of row as the comma lines; rows end in
  // CR LF.
  EXPECT_EQ(csv.out,
            "identifier,code,first_record,last_record,x,y\r\n"
            "7,3,6,6,1.5,-2.25\r\n"
            "8,3,7,7,100.5,200.25\r\n"
            "9,3,8,8,0,10\r\n");
  EXPECT_EQ(dump({"--check", "XY"}).exit_code, 0);

  // Two points over the three: the third is left over in both files, and no fault.
  make_planar("1,1,1\r\n2,2,2\r\n", true);
  // The files keep the length of the older data base: 80 bytes are four index records, while two
  // points need three. The surplus is reported as left over, and the exit status stays 0.
  const DumpRun check = dump({"--check", "--xy", "XY"});
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_EQ(check.out,
            "XY: planar data base (as given)\n"
            "left over: XY.NDX: record 4 lies beyond the counted points (20 bytes)\n"
            "left over: XY.LSF: record 8 lies beyond the counted points (8 bytes)\n"
            "header: point count 2, header record count 5, last coordinate record 7\n"
            "XY.NDX: 80 bytes\n"
            "XY.LSF: 64 bytes\n"
            "XY: consistent\n");
  const DumpRun text = dump({"XY"});
  // The header's count bounds what is listed, not the length of the file.
  EXPECT_NE(text.out.find("\n1 3 6 6 1 1\n2 3 7 7 2 2\n"), std::string::npos);
  EXPECT_EQ(text.out.find("\n9 3"), std::string::npos) << "a left-over point is not shown";
}

// One fault per check, each in a copy of a builder's data base: the problem is named with its
// record number and the check exits with 1.
TEST_F(Mapdbdump, EachCheckNamesItsProblemWithTheRecord) {
  // Each row does one thing: with cut at 0 it pokes bytes at offset, otherwise it shortens the
  // file and ignores the other two. Index offset 52, for example, is 40 + 12, the identifier in
  // record 3; the bytes 0, 0, 20h, 82h are 160/256 times 4, or 2.5.
  struct Case {
    const char* file;  // the file poked, or cut when bytes is empty
    std::size_t offset;
    std::string bytes;
    // Bytes taken off the end. 20 removes the whole of index record 4; 8 leaves 72 = 3 * 20 + 12,
    // so record 4 is there but cut short.
    std::size_t cut;
    // The whole text after "problem: ", so a change of wording in the program has to be made here
    // too.
    const char* problem;
  } cases[] = {
      {"XY.NDX", 0, bytes_of({0, 0, 0x20, 0x82}), 0,
       "XY.NDX record 1: the point count 2.5 is not a whole number"},
      {"XY.NDX", 0, bytes_of({1, 0, 0, 0}), 0,
       "XY.NDX record 1: the point count is not a valid file real (exponent byte 0 with other "
       "bytes not 0)"},
      {"XY.NDX", 4, bytes_of({0, 0, 0x60, 0x83}), 0,
       "XY.NDX record 1: the header record count is 7, not 5"},
      {"XY.NDX", 8, bytes_of({0, 0, 0x10, 0x84}), 0,
       "XY.NDX record 1: the last coordinate record 9 is not 5 + the point count, 8"},
      {"XY.NDX", 40, bytes_of({0, 0, 0x40, 0x82}), 0,
       "XY.NDX record 3: the first coordinate record 3 lies outside records 6 to 8"},
      {"XY.NDX", 64, bytes_of({0, 0, 0x10, 0x84}), 0,
       "XY.NDX record 4: the last coordinate record 9 lies outside records 6 to 8"},
      {"XY.NDX", 40, bytes_of({0, 0, 0x00, 0x84}), 0,
       "XY.NDX record 3: the last coordinate record 7 comes before the first, 8"},
      {"XY.NDX", 20, bytes_of({0, 0, 0x60, 0x83, 0, 0, 0x60, 0x83}), 0,
       "XY.NDX record 2: it names coordinate records 7 to 7, but point 1 has record 6"},
      {"XY.NDX", 24, bytes_of({0, 0, 0x50, 0x83}), 0,
       "XY.NDX record 2: the last coordinate record 6.5 is not a whole number"},
      {"XY.NDX", 52, bytes_of({0, 0, 0x10, 0}), 0,
       "XY.NDX record 3: the point identifier is not a valid file real (exponent byte 0 with "
       "other bytes not 0)"},
      {"XY.NDX", 76, bytes_of({0, 0, 0, 0x81}), 0,
       "XY.NDX record 4: the zero field holds 1, not 0"},
      {"XY.NDX", 0, "", 20,
       "XY.NDX record 4: missing: the file ends after record 3, but the header counts 3 points "
       "(index records 2 to 4)"},
      {"XY.NDX", 0, "", 8,
       "XY.NDX record 4: cut short: the file ends 12 bytes into it, but the header counts 3 "
       "points (index records 2 to 4)"},
      {"XY.LSF", 48, bytes_of({0, 0, 0, 1}), 0,
       "XY.LSF record 7: the X of point 2 is not a valid 4-byte file real (exponent below the "
       "range of a 4-byte real)"},
      {"XY.LSF", 16, bytes_of({0, 0, 0x80, 0}), 0,
       "XY.LSF record 3: the X of the lower left corner is not a valid 4-byte file real "
       "(exponent byte 0 with other bytes not 0)"},
      {"XY.LSF", 0, "", 8,
       "XY.LSF record 8: missing: the file ends after record 7, but the header counts 3 points "
       "(coordinate records 6 to 8)"},
      {"MYDB.LSF", 80, bytes_of({1}), 0,
       "MYDB.LSF record 6: the latitude of point 1 is not a valid 8-byte file real (mantissa "
       "bits beyond the precision of an 8-byte real)"},
  };
  make_geographic();
  make_planar();
  // The builders run once; each case then starts from these saved bytes.
  const std::string pristine[4] = {dir.read("MYDB.NDX"), dir.read("MYDB.LSF"), dir.read("XY.NDX"),
                                   dir.read("XY.LSF")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    // All four files are put back, as the case before may have changed any of them, and two faults
    // at once would break the count of 1 below.
    dir.write("MYDB.NDX", pristine[0]);
    dir.write("MYDB.LSF", pristine[1]);
    dir.write("XY.NDX", pristine[2]);
    dir.write("XY.LSF", pristine[3]);
    if (c.cut > 0) {
      cut(c.file, c.cut);
    } else {
      poke(c.file, c.offset, c.bytes);
    }
    // Drops the four characters of the extension to get the data base name.
    const std::string name = std::string(c.file).substr(0, std::string(c.file).size() - 4);
    const DumpRun check = dump({"--check", name});
    EXPECT_EQ(check.exit_code, 1);
    // The line ends on both sides make this a match of the whole line, not of part of a longer
    // message.
    EXPECT_NE(check.out.find("\nproblem: " + std::string(c.problem) + "\n"), std::string::npos)
        << check.out;
    // One fault must give one problem: a point count of 2.5, for instance, must not also bring a
    // complaint about the last coordinate record that depends on it.
    EXPECT_NE(check.out.find("\n" + name + ": 1 problem\n"), std::string::npos) << check.out;
  }
}

// Every real of the header records, in builder-made data bases of both variants, replaced by
// each kind of bytes no writer makes: --check names the field, and says so on standard error.
TEST_F(Mapdbdump, CheckFindsAnInvalidRealInEveryHeaderField) {
  // Four-byte reals: an exponent byte of 0 under other bytes, an exponent below a single's.
  const std::vector<std::string> invalid4 = {bytes_of({1, 0, 0, 0}), bytes_of({0, 0, 0x80, 0}),
                                             bytes_of({0, 0, 0, 1}),
                                             bytes_of({0xFF, 0xFF, 0x7F, 2})};
  // Eight-byte reals: the same zero fault, and mantissa bits a double cannot hold.
  const std::vector<std::string> invalid8 = {bytes_of({0, 0, 0, 0, 0, 0, 0x80, 0}),
                                             bytes_of({1, 0, 0, 0, 0, 0x80, 0x0B, 0x86}),
                                             bytes_of({4, 0, 0, 0, 0, 0x40, 0xEC, 0x87})};
  // One real of a header record: where it lies, how a finding names it, and which invalid patterns
  // fit its width. The pointer refers to the vectors above, which must outlive the list.
  struct Position {
    std::string file;
    std::size_t offset;
    std::string finding;
    const std::vector<std::string>* invalid;
  };
  // Five index fields and eight corner halves in each of two data bases make 26 positions. With
  // four patterns for a 4-byte real and three for an 8-byte one, that is 96 checks.
  std::vector<Position> positions;
  // In stored order, as the position in this array times 4 is the byte offset.
  const char* const index_fields[] = {
      "point count", "header record count", "last coordinate record",
      "last point identifier (bytes 13 to 16)", "zero field (bytes 17 to 20)"};
  // In the order of coordinate records 2 to 5; the first row is for the geographic data base, the
  // second for the planar one.
  const char* const corners[2][4] = {{"north-west", "south-west", "south-east", "north-east"},
                                     {"upper left", "lower left", "lower right", "upper right"}};
  const char* const halves[2][2] = {{"latitude", "longitude"}, {"X", "Y"}};
  for (int planar = 0; planar < 2; ++planar) {
    const std::string name = planar ? "XY" : "MYDB";
    for (std::size_t field = 0; field < 5; ++field) {
      positions.push_back({name + ".NDX", 4 * field,
                           name + ".NDX record 1: the " + index_fields[field], &invalid4});
    }
    // The length of a coordinate record: two 4-byte reals for planar, two 8-byte reals for
    // geographic.
    const std::size_t length = planar ? 8 : 16;
    for (std::size_t row = 0; row < 4; ++row) {
      for (std::size_t half = 0; half < 2; ++half) {
        // row + 1 steps over the title record. The south-east longitude, row 2 and half 1, is at 3
        // * 16 + 8 = 56, in record 4.
        positions.push_back({name + ".LSF", (row + 1) * length + half * length / 2,
                             name + ".LSF record " + std::to_string(row + 2) + ": the " +
                                 halves[planar][half] + " of the " + corners[planar][row] +
                                 " corner",
                             planar ? &invalid4 : &invalid8});
      }
    }
  }
  make_geographic();
  make_planar();
  // The same order as pristine, since the restoring loop pairs the two by position.
  const std::string files[] = {"MYDB.NDX", "MYDB.LSF", "XY.NDX", "XY.LSF"};
  std::vector<std::string> pristine;
  for (const std::string& file : files) pristine.push_back(dir.read(file));
  for (const Position& position : positions) {
    for (std::size_t kind = 0; kind < position.invalid->size(); ++kind) {
      SCOPED_TRACE(position.finding + ", invalid real " + std::to_string(kind));
      // Restored before each pattern, so that only the real under test is invalid.
      for (std::size_t i = 0; i < 4; ++i) dir.write(files[i], pristine[i]);
      poke(position.file, position.offset, (*position.invalid)[kind]);
      const std::string name = position.file.substr(0, position.file.size() - 4);
      const DumpRun check = dump({"--check", name});
      EXPECT_EQ(check.exit_code, 1);
      // Only the start of the reason is compared, because it differs with the pattern; the field
      // and record must match exactly.
      EXPECT_NE(check.out.find("\nproblem: " + position.finding + " is not a valid "),
                std::string::npos)
          << check.out;
      EXPECT_NE(check.out.find("\n" + name + ": 1 problem\n"), std::string::npos) << check.out;
      // The problems themselves go to standard output; standard error gets one line that sums them
      // up.
      EXPECT_EQ(check.err, "mapdbdump: " + name +
                               " is not consistent: 1 problem (listed on standard output)\n");
    }
  }
}

// The exit status tells the cases apart: 2 when a file is missing or the variant cannot be told, 1
// when the contents are at fault.
TEST_F(Mapdbdump, MissingShortAndForeignFiles) {
  make_planar();
  const DumpRun missing = dump({"NONE"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "mapdbdump: NONE.NDX: File not found\n");
  // With the index file present, the message must name the coordinate file as the missing one.
  dir.write("HALF.NDX", dir.read("XY.NDX"));
  EXPECT_EQ(dump({"--check", "HALF"}).err, "mapdbdump: HALF.LSF: File not found\n");

  // 10 bytes cannot hold the 20-byte header record, so no field is checked and the message
  // concerns the file as a whole.
  dir.write("XY.NDX", "0123456789");
  const DumpRun short_index = dump({"--check", "XY"});
  EXPECT_EQ(short_index.exit_code, 1);
  EXPECT_EQ(short_index.err,
            "mapdbdump: XY.NDX holds 10 bytes, less than its header record: not a map data "
            "base\n");

  // Text files where a data base should be.
  const std::string text = "A survey of the north field, taken in the spring of the year.\n";
  dir.write("TEXT.NDX", text);
  dir.write("TEXT.LSF", text + text);
  // Without --geo or --xy the variant must be told from the contents, which text does not allow;
  // the runs below state it and get further.
  const DumpRun told = dump({"TEXT"});
  EXPECT_EQ(told.exit_code, 2);
  EXPECT_EQ(told.err,
            "mapdbdump: cannot tell whether TEXT.NDX and TEXT.LSF are a geographic or a planar "
            "data base; give --geo or --xy\n");
  const DumpRun check = dump({"--check", "--xy", "TEXT"});
  EXPECT_EQ(check.exit_code, 1);
  // The count is the first four characters, "A su", read as a real: the exponent byte "u" is 75h,
  // so the value is 0.9497 times 2^-11.
  EXPECT_NE(check.out.find("problem: TEXT.NDX record 1: the point count 0.00046372603 is not a "
                           "whole number\n"),
            std::string::npos)
      << check.out;
  const DumpRun listed = dump({"--geo", "--format", "geojson", "TEXT"});
  EXPECT_EQ(listed.exit_code, 1);
  // A dump that fails leaves standard output empty, with no half-written GeoJSON for a reader to
  // take as whole.
  EXPECT_EQ(listed.out, "");
  EXPECT_NE(listed.err.find("mapdbdump: the points of TEXT cannot be read: "), std::string::npos);
}

// Random bytes of many lengths in both files, read in every way: an exit status of 0, 1 or
// 2 with a message on standard error for the last two, never a signal.
TEST_F(Mapdbdump, GarbageBytesNeverCrashIt) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(20240611);
  // Checks and dumps, with the variant told from the contents or forced, so that bytes which fit
  // neither variant still reach the readers.
  const std::vector<std::vector<std::string>> ways = {{"--check", "G"},
                                                      {"--check", "--geo", "G"},
                                                      {"--xy", "G"},
                                                      {"--geo", "--format", "svg", "G"},
                                                      {"--xy", "--format", "geojson", "G"}};
  // Lengths around the 20-byte index record: empty, one byte short of the header, the header
  // alone, one record more, four records and a stray byte, and fifty records.
  const std::size_t lengths[] = {0, 19, 20, 40, 81, 1000};
  for (const std::size_t index_length : lengths) {
    // 97 is one byte more than six 16-byte or twelve 8-byte records, so the coordinate file ends
    // inside a record for either variant.
    for (const std::size_t coordinate_length : {std::size_t{97}, index_length}) {
      // The count put in below for about half of the files is 6, which needs seven index records,
      // or 140 bytes; of these lengths only 1000 has them, and the others end too early.
      std::string index(index_length, '\0');
      std::string coordinates(coordinate_length, '\0');
      for (char& c : index) c = static_cast<char>(random());
      for (char& c : coordinates) c = static_cast<char>(random());
      // A whole point count, so that the points are read too.
      if (index_length >= 4 && (random() & 1)) index.replace(0, 4, bytes_of({0, 0, 0x40, 0x83}));
      dir.write("G.NDX", index);
      dir.write("G.LSF", coordinates);
      for (const auto& arguments : ways) {
        const DumpRun run = dump(arguments);
        SCOPED_TRACE(arguments.front() + " " + std::to_string(index_length) + " " +
                     std::to_string(coordinate_length));
        // Checked apart from the exit status, since a crash shows as a signal.
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_GE(run.exit_code, 0);
        EXPECT_LE(run.exit_code, 2);
        if (run.exit_code != 0) {
          // rfind with position 0 can match only at the start, so the message has to begin with
          // the program's name.
          EXPECT_NE(run.err.rfind("mapdbdump: ", 0), std::string::npos);
        }
      }
    }
  }
}

}  // namespace
}  // namespace mapdb
