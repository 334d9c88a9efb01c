// xymapdb run end to end in line mode: the dialogue on standard input, the data base bytes
// compared with bytes written out here.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

#include "tests/support/builder_run.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/record_bytes.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// Four-byte reals, lowest byte first, with the exponent biased by 80 hex in the last byte. The top
// bit of the third byte holds the sign and stands in for a leading mantissa bit that is always 1.
// For 20: 85 gives 2^5, and 20 with the leading bit restored is A0, or 0.625, so 32 * 0.625 = 20.
const std::string k20 = "00 00 20 85";
const std::string k50 = "00 00 48 86";
const std::string k70 = "00 00 0C 87";
const std::string k100 = "00 00 48 87";
const std::string k110 = "00 00 5C 87";
const std::string k1_5 = "00 00 40 81";
// The sign bit is set here: 90 is 80 for the minus plus 10. The mantissa byte is also 90 once the
// implied bit is back, 0.5625, and 82 gives 2^2, so the value is -(4 * 0.5625) = -2.25.
const std::string kMinus2_25 = "00 00 90 82";
const std::string k100_5 = "00 00 49 87";
const std::string k200_25 = "00 40 48 88";

struct Xymapdb : BuilderRun {
  Xymapdb() : BuilderRun("xymapdb", "XY", 8) {}

  // A new data base XY with option 1 (upper right 100, 50), then one point file.
  static std::string session(const std::string& points_file, const std::string& code,
                             const std::string& another = "N", const std::string& name = "XY") {
    // One reply per line, in the order the prompts appear. The name must not exist yet, since an
    // existing data base takes one more reply before the title. With "y" for another, the dialogue
    // goes on at the name prompt, so the caller has to append the replies that follow.
    return name + "\nPLAN\n1\n100,50\n" + points_file + "\n" + code + "\n" + another + "\n";
  }
};

TEST_F(Xymapdb, ThreePointsTranscriptAndBytes) {
  // The lines mix commas and blanks as separators, and both must give the same three fields:
  // identifier, x, y.
  dir.write("pts.txt", "7,1.5,-2.25\r\n8,100.5,200.25\r\n9 0 10\r\n");
  ProgramResult result = run(session("pts.txt", "3"));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output,
            "ENTER MAP DATA BASE NAME: XY\n"
            "ENTER TITLE OF MAP: PLAN\n"
            "OPTIONAL METHODS FOR SPECIFYING DATA BASE CORNERS \n"
            "           1 - SPECIFY UPPER RIGHT CORNER(X,Y)\n"
            "           2 - SPECIFY LOWER LEFT(X,Y), UPPER RIGHT(X,Y)\n"
            "           3 - ALL FOUR CORNERS\n"
            "\n"
            "ENTER OPTION: 1\n"
            "ENTER UPPER RIGHT CORNER (X,Y): 100,50\n"
            "ENTER INPUT FILENAME: pts.txt\n"
            "ENTER CODE FOR POINTS: 3\n"
            "ANOTHER FILE?(Y/N) N\n");
  // Four records of 20 bytes: the header and one for each of the three points.
  ASSERT_EQ(dir.read("XY.NDX").size(), 80u);
  // The header holds the point count 3, then 5, the number of the last coordinate record 8, the
  // identifier of the last point 9, and 0.
  EXPECT_EQ(index(1), join({k3, k5, k8, k9, k0}));
  // A point's index record names its coordinate record, its code and its identifier. Records 1 to
  // 5 of the coordinate file are the title and corners, so the first point lands in 6.
  EXPECT_EQ(index(2), index_record(k6, k3, k7));
  EXPECT_EQ(index(3), index_record(k7, k3, k8));
  EXPECT_EQ(index(4), index_record(k8, k3, k9));
  // Eight records of 8 bytes: the title, four corners and three points.
  ASSERT_EQ(dir.read("XY.LSF").size(), 64u);
  EXPECT_EQ(dir.read("XY.LSF").substr(0, 8), "PLAN    ");
  // Corners are stored as upper left, lower left, lower right, upper right. Option 1 asks only for
  // the last and takes 0,0 as the lower left, so 100,50 yields 0,50 then 0,0 then 100,0 then
  // 100,50.
  EXPECT_EQ(coordinates(2), join({k0, k50}));
  EXPECT_EQ(coordinates(3), join({k0, k0}));
  EXPECT_EQ(coordinates(4), join({k100, k0}));
  EXPECT_EQ(coordinates(5), join({k100, k50}));
  EXPECT_EQ(coordinates(6), join({k1_5, kMinus2_25}));
  EXPECT_EQ(coordinates(7), join({k100_5, k200_25}));
  EXPECT_EQ(coordinates(8), join({k0, k10}));
}

TEST_F(Xymapdb, PointFileWithNoData) {
  dir.write("empty.txt", "");
  ProgramResult result = run(session("empty.txt", "1"));
  EXPECT_EQ(result.exit_code, 0);
  // With no points the header is still complete: count 0, and 5 as the last coordinate record,
  // which is the fourth corner.
  EXPECT_EQ(hex_bytes(dir.read("XY.NDX")), join({k0, k5, k5, k0, k0}));
  EXPECT_EQ(dir.read("XY.LSF").size(), 40u);
}

TEST_F(Xymapdb, LaterPassesAppendAfterThePointsBefore) {
  dir.write("a.txt", "1,1,1\r\n2,2,2\r\n");
  // The same file given twice, the second time with an empty data base name.
  ProgramResult result = run(session("a.txt", "5", "y") + "\na.txt\n6\nN\n");
  EXPECT_EQ(result.exit_code, 0);
  // Count and last coordinate record run on across passes: 2 + 2 points, and 5 + 4 = 9. Repeated
  // identifiers are not merged.
  EXPECT_EQ(index(1), join({k4, k5, k9, k2, k0}));
  EXPECT_EQ(index(4), index_record(k8, k6, k1));
  EXPECT_EQ(index(5), index_record(k9, k6, k2));
  EXPECT_EQ(coordinates(9), join({k2, k2}));
}

TEST_F(Xymapdb, CornerOptions) {
  struct Case {
    const char* dialogue;
    std::string rows[4];
  } cases[] = {
      {"1\n100,50\n", {join({k0, k50}), join({k0, k0}), join({k100, k0}), join({k100, k50})}},
      {"2\n10,20\n110,70\n",
       {join({k10, k70}), join({k10, k20}), join({k110, k20}), join({k110, k70})}},
      {"3\n1,2\n3,4\n5,6\n7,8\n", {join({k1, k2}), join({k3, k4}), join({k5, k6}), join({k7, k8})}},
      // Option 0, 4 and a negative one: the message on row 25, a key, the menu again.
      {"0\nk\n4\nk\n-1\nk\n1\n100,50\n",
       {join({k0, k50}), join({k0, k0}), join({k100, k0}), join({k100, k50})}},
  };
  dir.write("empty.txt", "");
  int n = 0;
  for (const Case& c : cases) {
    // A fresh name for each case keeps the replies aligned, as no question about an existing data
    // base comes up.
    const std::string name = "DB" + std::to_string(++n);
    ProgramResult result = run(name + "\nT\n" + c.dialogue + "empty.txt\n1\nN\n");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    for (int row = 0; row < 4; ++row) {
      EXPECT_EQ(coordinates(row + 2, name), c.rows[row]) << c.dialogue;
    }
  }
  const std::string prompts_of_option_3 =
      "ENTER UPPER LEFT CORNER (X,Y):  1,2\nENTER LOWER LEFT CORNER (X,Y):  3,4\n"
      "ENTER LOWER RIGHT CORNER (X,Y): 5,6\nENTER UPPER RIGHT CORNER (X,Y): 7,8\n";
  // DB3 is left over from the loop, so the extra Y answers the question asked about an existing
  // data base before the title.
  ProgramResult third = run("DB3\nY\nT\n3\n1,2\n3,4\n5,6\n7,8\nempty.txt\n1\nN\n");
  EXPECT_NE(third.output.find(prompts_of_option_3), std::string::npos) << third.output;
  ProgramResult invalid = run("DB5\nT\n4\nk\n1\n100,50\nempty.txt\n1\nN\n");
  EXPECT_NE(invalid.output.find("ENTER OPTION: 4\nINVALID OPTION - HIT ANY KEY TO RETRY\n"
                                "OPTIONAL METHODS FOR SPECIFYING DATA BASE CORNERS \n"),
            std::string::npos)
      << invalid.output;
  // The name prompt with its echoed reply and newline takes 30 characters, so the first title
  // prompt starts at 30. Searching from 31 skips it and finds only a repeat.
  EXPECT_EQ(invalid.output.find("ENTER TITLE OF MAP", 31), std::string::npos)
      << "the title is not asked again";
}

TEST_F(Xymapdb, TitlesAreCutOrPaddedToEightCharactersCaseKept) {
  dir.write("empty.txt", "");
  const std::pair<const char*, const char*> cases[] = {
      {"Exactly8", "Exactly8"}, {"TwelveLetter", "TwelveLe"}, {"", "        "}};
  int n = 0;
  for (const auto& [reply, title] : cases) {
    const std::string name = "T" + std::to_string(++n);
    ASSERT_EQ(run(name + "\n" + reply + "\n1\n1,1\nempty.txt\n1\nN\n").exit_code, 0);
    EXPECT_EQ(dir.read(name + ".LSF").substr(0, 8), title);
  }
}

TEST_F(Xymapdb, HeadingLineAndTabsAndTheExactLimitOfAFourByteReal) {
  dir.write("pts.txt",
            "ID,EAST,NORTH\r\n"
            "1,16777217.000000001,0\n"
            "2\t100.5\t200.25\n");
  ProgramResult result = run(session("pts.txt", "1"));
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(index(1), join({k3, k5, k8, k2, k0}));
  // The heading line is not skipped: it becomes a point with identifier 0 at 0,0, which is why the
  // count is 3 for two lines of data.
  EXPECT_EQ(index(2), index_record(k6, k1, k0));
  EXPECT_EQ(coordinates(6), join({k0, k0}));
  // These bytes are 2^25 * 0.5 = 16777216. With 24 mantissa bits the next larger value is
  // 16777218, so 16777217 has no exact form.
  EXPECT_EQ(coordinates(7), join({"00 00 00 99", k0}));
  EXPECT_EQ(index(4), index_record(k8, k1, k2));
  EXPECT_EQ(coordinates(8), join({k100_5, k200_25}));
}

TEST_F(Xymapdb, FailuresInThePointFileKeepThePointsBefore) {
  struct Case {
    const char* points;
    int exit_code;
    const char* message;
  } cases[] = {
      {"1,1,1\r\n2,2,2\r\n\r\n", 62, "\nInput past end of file in line "},
      {"1,1,1\r\n2,2,2\r\n3,2e38,0\r\n", 6, "\nOverflow in line "},
      {"1,1,1\r\n2,2,2\r\n3,4e38,0\r\n", 6, "\nOverflow in line "},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "F" + std::to_string(++n);
    dir.write("pts.txt", c.points);
    ProgramResult result = run(session("pts.txt", "1", "N", name));
    EXPECT_EQ(result.exit_code, c.exit_code) << c.points;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(" of module XYMAPDB  at address "), std::string::npos);
    // The header must already count both points when the error ends the run: count 2, last
    // coordinate record 7, last identifier 2.
    EXPECT_EQ(index(1, name), join({k2, k5, k7, k2, k0})) << c.points;
  }
}

TEST_F(Xymapdb, PointCodeTheDataBaseCannotHoldIsAskedAgain) {
  dir.write("pts.txt", "1,1,1\r\n");
  // Each refused reply is followed by a good one, because only the question that overflowed is put
  // again.
  ProgramResult result = run("XY\nPLAN\n1\n2e38,1\n100,50\npts.txt\n2e38\n5\nN\n");
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_NE(result.output.find("ENTER UPPER RIGHT CORNER (X,Y): 2e38,1\n\nOverflow\n"
                               "Redo from start\nENTER UPPER RIGHT CORNER (X,Y): 100,50\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("ENTER CODE FOR POINTS: 2e38\n\nOverflow\nRedo from start\n"
                               "ENTER CODE FOR POINTS: 5\n"),
            std::string::npos);
  EXPECT_EQ(index(2), index_record(k6, k5, k1));
}

TEST_F(Xymapdb, EmptyFirstNameLeavesNoDataBaseSoTheFirstPointIsError5) {
  dir.write("pts.txt", "1,1,1\r\n");
  // Unlike an empty name in a later pass, this one has no open data base to fall back on. The
  // dialogue still goes straight to the point file, and the failure shows only when the first
  // point is stored.
  ProgramResult result = run("\npts.txt\n1\n");
  EXPECT_EQ(result.exit_code, 5);
  EXPECT_NE(result.output.find("\nIllegal function call in line "), std::string::npos);
}

TEST_F(Xymapdb, StopSignalEndsAPointFileThatNeverEndsOrNeverOpens) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs and no POSIX signals";
#else
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // The signal comes while the program reads the endless file, or waits to open the FIFO.
  const std::pair<const char*, const char*> cases[] = {{"/dev/zero", "ENTER CODE FOR POINTS: "},
                                                       {"fifo", "ENTER INPUT FILENAME: "}};
  for (const auto& [points, signal_after] : cases) {
    const std::string name = points[0] == '/' ? "ZERO" : "FIFO";
    ProgramResult result = run(session(points, "1", "N", name), signal_after, SIGTERM);
    EXPECT_EQ(result.signal, SIGTERM) << points << "\n" << result.output;
    // The header on disk is whole in both cases, with zero points, although the signal ended the
    // process.
    EXPECT_EQ(hex_bytes(dir.read(name + ".NDX")), join({k0, k5, k5, k0, k0})) << points;
  }
#endif
}

}  // namespace
}  // namespace mapdb
