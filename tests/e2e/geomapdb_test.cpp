// geomapdb run end to end in line mode: the dialogue on standard input, the data base bytes
// compared with bytes written out here.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/builder_run.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/record_bytes.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// Stored reals end in an exponent byte. The byte before it holds the sign in its top bit, and the
// mantissa's leading 1 is implied there. Here 76h becomes F6h, and 246/256 times 2^(87h - 80h) is
// 123.
const std::string k123 = "00 00 76 87";

// 34 deg 52 min 30 sec is 34.875 and 118 deg 7 min 30 sec is 118.125, both whole multiples of the
// 0.125 degree sheet, so a type 1 map accepts this corner.
const std::string kSheetCorner = "34,52,30,N,118,7,30,W";
// Latitude 34.875 and longitude -118.125, the north-west corner of that sheet.
const std::string kLat34_875 = "00 00 00 00 00 80 0B 86";
// West is negative: the top bit of EC is the sign, and 236.25/256 times 2^7 is 118.125.
const std::string kLonW118_125 = "00 00 00 00 00 40 EC 87";
// The sheet's south edge, 34.875 - 0.125.
const std::string kLat34_75 = "00 00 00 00 00 00 0B 86";
// The sheet's east edge, -118.125 + 0.125.
const std::string kLonW118 = "00 00 00 00 00 00 EC 87";

// Runs the builder in a directory of its own and reads back MYDB unless a test names another data
// base. index(n) and coordinates(n) give record n, counted from 1, as hex text. Index record 1
// holds the point count, the 5 header records, the last coordinate record, the last identifier and
// a zero; points follow from index record 2 and coordinate record 6.
struct Geomapdb : BuilderRun {
  Geomapdb() : BuilderRun("geomapdb", "MYDB", 16) {}

  // A new data base MYDB of type 1 at the sheet corner above, then one point file.
  static std::string session(const std::string& points_file, const std::string& code,
                             const std::string& another = "N") {
    // The replies stand in the order of the prompts, so one left out would shift every later reply
    // to the wrong prompt. After a "Y" the caller appends the next pass, which begins with a data
    // base name.
    return "MYDB\nTEST MAP\n1\n" + kSheetCorner + "\n" + points_file + "\n" + code + "\n" +
           another + "\n";
  }
};

// The base case: the whole dialogue and the records of a small data base, which the later tests
// vary.
TEST_F(Geomapdb, ThreePointsTranscriptAndBytes) {
  // The columns are five for the identifier, then degrees, minutes, seconds and a hemisphere
  // letter for each coordinate: "0000134 52 30.000N" is point 1 at 34.875.
  dir.write("points.txt",
            "0000134 52 30.000N118 07 30.000W\r\n"
            "0000234 01 01.000N000 00 00.000E\r\n"
            "0000304 37 30.000s070 00 00.000e\r\n");
  ProgramResult result = run(session("points.txt", "7"));
  EXPECT_EQ(result.exit_code, 0);
  // In line mode the output repeats each reply after its prompt, so the comparison covers what was
  // read as well as what was asked.
  EXPECT_EQ(result.output,
            "ENTER MAP DATA BASE NAME: MYDB\n"
            "ENTER TITLE OF MAP: TEST MAP\n"
            "TYPES OF MAPS\n"
            "\n"
            " 1 -  7 1/2 MINUTE\n"
            " 2 -  15 MINUTE\n"
            " 3 -  30 MIN LAT x 1 DEG LONG\n"
            " 4 -  1 DEG LAT x 2 DEG LONG\n"
            " 5 -  OTHER\n"
            "\n"
            "ENTER TYPE: 1\n"
            "ENTER LAT/LON OF NORTHWEST CORNER\n"
            "DD,MM,SS,C,DDD,MM,SS,C: 34,52,30,N,118,7,30,W\n"
            "ENTER INPUT FILENAME: points.txt\n"
            "ENTER CODE FOR POINTS: 7\n"
            "ANOTHER FILE?(Y/N) N\n");

  // Four records of 20 bytes: the header and one for each of the three points.
  const std::string ndx = dir.read("MYDB.NDX");
  ASSERT_EQ(ndx.size(), 80u);
  // Last coordinate record 8 is the 5 header records plus 3 points; the second 3 is the identifier
  // of the last point, not another count.
  EXPECT_EQ(index(1), join({k3, k5, k8, k3, k0}));
  EXPECT_EQ(index(2), index_record(k6, k7, k1));
  EXPECT_EQ(index(3), index_record(k7, k7, k2));
  EXPECT_EQ(index(4), index_record(k8, k7, k3));

  // Eight records of 16 bytes: the title, four corners and three points.
  ASSERT_EQ(dir.read("MYDB.LSF").size(), 128u);
  EXPECT_EQ(dir.read("MYDB.LSF").substr(0, 16), "TEST MAP        ");
  // Corners run north-west, south-west, south-east, north-east in records 2 to 5. Record 6 is the
  // first point, which lies on the north-west corner.
  EXPECT_EQ(coordinates(2), join({kLat34_875, kLonW118_125}));
  EXPECT_EQ(coordinates(3), join({kLat34_75, kLonW118_125}));
  EXPECT_EQ(coordinates(4), join({kLat34_75, kLonW118}));
  EXPECT_EQ(coordinates(5), join({kLat34_875, kLonW118}));
  EXPECT_EQ(coordinates(6), join({kLat34_875, kLonW118_125}));
  // 34 deg 01 min 01 sec with the wide intermediates.
  EXPECT_EQ(coordinates(7), join({"80 F3 6A E2 59 11 08 86", kZero8}));
  // Lower-case s and e: south latitude, east longitude.
  EXPECT_EQ(coordinates(8), join({"00 00 00 00 00 00 94 83", "00 00 00 00 00 00 0C 87"}));
}

// Both lines have a letter as their fifth character and are dropped, so the pass ends without a
// point.
TEST_F(Geomapdb, EmptyDataBaseAndCrLfLessLineEnds) {
  dir.write("none.txt", "not a point\nABCDE\n");
  ProgramResult result = run(session("none.txt", "1"));
  EXPECT_EQ(result.exit_code, 0);
  // The header is still complete without points: the last coordinate record is 5, the last corner,
  // and the last identifier is 0.
  EXPECT_EQ(hex_bytes(dir.read("MYDB.NDX")), join({k0, k5, k5, k0, k0}));
  EXPECT_EQ(dir.read("MYDB.LSF").size(), 80u);
}

// Dropped lines take no record number, so the records below count only the lines that became
// points.
TEST_F(Geomapdb, PointLineCases) {
  dir.write("points.txt",
            "0000A34 52 30.000N118 07 30.000W\n"        // dropped: fifth character a letter
            "123\n"                                     // identifier 123, every field empty
            "  0000434 52 30.000N118 07 30.000W\n"      // leading blanks dropped
            "00005-3 00 00.000n-03 00 00.000e\n"        // negative degrees count by magnitude
            "00006,0000734 52 30.000N118 07 30.000W\n"  // a comma ends the point line
            "\n");                                      // an empty line is dropped
  ProgramResult result = run(session("points.txt", "9"));
  EXPECT_EQ(result.exit_code, 0);
  // Five points come from six lines of text: two lines are dropped, and the one with a comma gives
  // two points, 6 and 7.
  EXPECT_EQ(index(1), join({k5, k5, k10, k7, k0}));
  EXPECT_EQ(index(2), index_record(k6, k9, k123));
  EXPECT_EQ(coordinates(6), join({kZero8, kZero8}));
  EXPECT_EQ(index(3), index_record(k7, k9, k4));
  EXPECT_EQ(coordinates(7), join({kLat34_875, kLonW118_125}));
  EXPECT_EQ(index(4), index_record(k8, k9, k5));
  // 3, stored positive for both halves: C0h/256 times 2^2. The minus signs in the degree columns
  // have no effect; only the hemisphere letter sets the sign.
  EXPECT_EQ(coordinates(8), join({"00 00 00 00 00 00 40 82", "00 00 00 00 00 00 40 82"}));
  // Point 6 ends at the comma and has zero coordinates. The text after the comma is read as a
  // point line of its own, which gives point 7 below.
  EXPECT_EQ(index(5), index_record(k9, k9, k6));
  EXPECT_EQ(coordinates(9), join({kZero8, kZero8}));
  EXPECT_EQ(index(6), index_record(k10, k9, k7));
  EXPECT_EQ(coordinates(10), join({kLat34_875, kLonW118_125}));
}

// An empty name on a later pass keeps the open data base, so title, type and corner are not asked
// again and the next reply is the file name.
TEST_F(Geomapdb, TwoPassesWithAnEmptySecondNameContinueTheNumbering) {
  dir.write("one.txt", "0000134 52 30.000N118 07 30.000W\r\n0000234 52 30.000N118 07 30.000W\r\n");
  dir.write("two.txt", "0000334 52 30.000N118 07 30.000W\r\n");
  ProgramResult result = run(session("one.txt", "1", "y") + "\ntwo.txt\n2\nN\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(index(1), join({k3, k5, k8, k3, k0}));
  EXPECT_EQ(index(3), index_record(k7, k1, k2));
  // The first point of the second file takes record 8, after 6 and 7, with the code typed for its
  // own pass.
  EXPECT_EQ(index(4), index_record(k8, k2, k3));
  EXPECT_NE(result.output.find("ANOTHER FILE?(Y/N) y\nENTER MAP DATA BASE NAME: \nENTER INPUT"),
            std::string::npos);
}

// For types 2, 4 and 1 one typed corner gives the other three: south subtracts the latitude extent
// and east adds the longitude extent. With type 2, -33.75 and -70.5 lead to -34 and -70.25.
TEST_F(Geomapdb, WorkedSheetCorners) {
  struct Case {
    const char* dialogue;  // type and corner replies
    // Latitude then longitude of records 2 to 5, in stored corner order.
    std::string rows[4];
  } cases[] = {
      {"2\n33,45,0,S,70,30,0,W\n",
       {join({"00 00 00 00 00 00 87 86", "00 00 00 00 00 00 8D 87"}),
        join({"00 00 00 00 00 00 88 86", "00 00 00 00 00 00 8D 87"}),
        join({"00 00 00 00 00 00 88 86", "00 00 00 00 00 80 8C 87"}),
        join({"00 00 00 00 00 00 87 86", "00 00 00 00 00 80 8C 87"})}},
      // Off the grid of a 2-degree longitude extent, then on it.
      {"4\n36,0,0,N,121,0,0,W\n36,0,0,N,120,0,0,W\n",
       {join({"00 00 00 00 00 00 10 86", "00 00 00 00 00 00 F0 87"}),
        join({"00 00 00 00 00 00 0C 86", "00 00 00 00 00 00 F0 87"}),
        join({"00 00 00 00 00 00 0C 86", "00 00 00 00 00 00 EC 87"}),
        join({"00 00 00 00 00 00 10 86", "00 00 00 00 00 00 EC 87"})}},
      // 4 deg 37 min 30 sec is exactly 4.625 and lies on the 7 1/2 minute grid.
      {"1\n34,50,0,N,118,7,30,W\n4,37,30,n,70,0,0,W\n",
       {join({"00 00 00 00 00 00 14 83", "00 00 00 00 00 00 8C 87"}),
        join({"00 00 00 00 00 00 10 83", "00 00 00 00 00 00 8C 87"}),
        join({"00 00 00 00 00 00 10 83", "00 00 00 00 00 C0 8B 87"}),
        join({"00 00 00 00 00 00 14 83", "00 00 00 00 00 C0 8B 87"})}},
      // Other: four corners taken as typed.
      {"5\n10,30,0,N,20,15,0,W\n1,0,0,N,0,0,0,E\n2,0,0,S,0,0,0,E\n4,0,0,N,0,0,0,E\n",
       {join({"00 00 00 00 00 00 28 84", "00 00 00 00 00 00 A2 85"}), join({k0, k1, kZero8}),
        join({"00 00 00 00 00 00 80 82", kZero8}), join({"00 00 00 00 00 00 00 83", kZero8})}},
  };
  dir.write("none.txt", "");
  int n = 0;
  for (const Case& c : cases) {
    // A name for each case, so that coordinates() reads this case's files and not those of the
    // case before.
    const std::string name = "DB" + std::to_string(++n);
    ProgramResult result = run(name + "\nT\n" + c.dialogue + "none.txt\n1\nN\n");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    for (int row = 0; row < 4; ++row) {
      // Record 1 is the title, so corner 0 is in record 2.
      EXPECT_EQ(coordinates(row + 2, name), c.rows[row]) << c.dialogue;
    }
    // The two cases whose first corner is refused are told by their digits: 121 is no multiple of
    // 2 degrees, and 34 deg 50 min is 278.67 extents of 0.125. The other cases must not show the
    // message, so a new case has to keep this test true.
    const bool invalid_first = std::string(c.dialogue).find("121") != std::string::npos ||
                               std::string(c.dialogue).find("34,50") != std::string::npos;
    EXPECT_EQ(result.output.find("INVALID COORDINATE FOR THIS TYPE OF MAP\nCHECK AND RE-ENTER\n"
                                 "ENTER LAT/LON OF NORTHWEST CORNER\n") != std::string::npos,
              invalid_first)
        << result.output;
  }
}

TEST_F(Geomapdb, InvalidMapTypeAndTypingSlipsAreAskedAgain) {
  // An empty point file, as only the dialogue matters here.
  dir.write("none.txt", "");
  // Type 0 and 6 are refused with the message on row 25 and a key; a corner of 1E40 degrees
  // and a point code of 2E38 cannot be stored and are refused at their prompts; a corner
  // beyond the 16-bit count of extents is off the grid.
  ProgramResult result = run("MYDB\nT\n0\nk\n6\nk\n1\n1E40,0,0,N,0,0,0,E\n5000,0,0,N,0,0,0,E\n" +
                             kSheetCorner + "\nnone.txt\n2E38\n3\nN\n");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  // The key that answers the message is not echoed, so the menu's first line follows directly.
  EXPECT_NE(result.output.find("ENTER TYPE: 0\nINVALID TYPE OF MAP - HIT ANY KEY TO CONTINUE"
                               "TYPES OF MAPS\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("1E40,0,0,N,0,0,0,E\n\nOverflow\nRedo from start\nDD,MM"),
            std::string::npos);
  // 5000 / 0.125 is 40000 extents, above 32767, though 5000 itself is a whole multiple.
  EXPECT_NE(result.output.find("5000,0,0,N,0,0,0,E\nINVALID COORDINATE FOR THIS TYPE OF MAP\n"),
            std::string::npos);
  EXPECT_NE(result.output.find("2E38\n\nOverflow\nRedo from start\nENTER CODE FOR POINTS: 3\n"),
            std::string::npos);
  // The corner finally accepted is the one stored; the refused replies leave nothing behind.
  EXPECT_EQ(coordinates(2), join({kLat34_875, kLonW118_125}));
}

TEST_F(Geomapdb, MissingPointFileKeepsThePointsWrittenSoFar) {
  dir.write("one.txt", "0000134 52 30.000N118 07 30.000W\r\n0000234 52 30.000N118 07 30.000W\r\n");
  ProgramResult result = run(session("one.txt", "1", "Y") + "\nmissing.txt\n");
  // The exit status is the number of the run-time error, 53 for a file not found.
  EXPECT_EQ(result.exit_code, 53);
  EXPECT_NE(result.output.find("ENTER INPUT FILENAME: missing.txt\n\nFile not found in line "),
            std::string::npos)
      << result.output;
  // The line number and address are left out of both searches, so they may change without failing
  // the test.
  EXPECT_NE(result.output.find(" of module GEOMAPDB at address "), std::string::npos);
  // The failed second pass adds nothing, yet the header counts both points of the first.
  EXPECT_EQ(index(1), join({k2, k5, k7, k2, k0}));
}

TEST_F(Geomapdb, EndOfInputInLineModeIsError62AndKeepsThePoints) {
  dir.write("one.txt", "0000134 52 30.000N118 07 30.000W\r\n");
  // The replies stop where "ANOTHER FILE?" is asked, after the points of one.txt are stored.
  ProgramResult result = run("MYDB\nT\n1\n" + kSheetCorner + "\none.txt\n1\n");
  EXPECT_EQ(result.exit_code, 62);
  EXPECT_NE(result.output.find("\nInput past end of file in line "), std::string::npos);
  EXPECT_EQ(index(1), join({k1, k5, k6, k1, k0}));
}

// Unlike an empty name, a new one asks for title, type and corner again, and its data base numbers
// its points from record 6.
TEST_F(Geomapdb, NewNameOnALaterPassFinishesTheFirstDataBase) {
  dir.write("one.txt", "0000134 52 30.000N118 07 30.000W\r\n0000234 52 30.000N118 07 30.000W\r\n");
  dir.write("two.txt", "0000934 52 30.000N118 07 30.000W\r\n");
  ProgramResult result =
      run(session("one.txt", "1", "Y") + "SECOND\nT2\n1\n" + kSheetCorner + "\ntwo.txt\n2\nN\n");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  // The first data base must have its final counts although the program went on to another.
  EXPECT_EQ(index(1), join({k2, k5, k7, k2, k0}));
  // One point, whose identifier is 9: the count and the last identifier differ, so swapped fields
  // would show.
  EXPECT_EQ(index(1, "SECOND"), join({k1, k5, k6, k9, k0}));
  EXPECT_EQ(index(2, "SECOND"), index_record(k6, k2, k9));
  EXPECT_EQ(dir.read("SECOND.LSF").substr(0, 16), "T2              ");
}

TEST_F(Geomapdb, BreakDuringTheTitleOfANewDataBaseWritesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no POSIX signals to send";
#else
  // The signal is sent at the title prompt, when only the name has been given.
  ProgramResult result = run("MYDB\n", "ENTER TITLE OF MAP: ", SIGINT);
  // The program must end by the signal itself, not by an ordinary exit status.
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(dir.read("MYDB.NDX"), "");
  EXPECT_EQ(dir.read("MYDB.LSF"), "");
#endif
}

TEST_F(Geomapdb, SigtermDuringThePassKeepsTheHeaderWithItsCounts) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no POSIX signals to send";
#else
  dir.write("one.txt", "0000134 52 30.000N118 07 30.000W\r\n");
  // At this prompt the pass has read its points but the dialogue is not finished, so the counts
  // below must be written on the way out.
  ProgramResult result =
      run("MYDB\nT\n1\n" + kSheetCorner + "\none.txt\n4\n", "ANOTHER FILE?(Y/N) ", SIGTERM);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(index(1), join({k1, k5, k6, k1, k0}));
#endif
}

}  // namespace
}  // namespace mapdb
