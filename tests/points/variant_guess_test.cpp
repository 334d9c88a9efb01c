// mapdbpoints without --geo or --xy: the file's first lines tell which builder it is for,
// the report says so in its first line and is then the report the option gives; a file
// that does not tell clearly is refused with a request for the option.

#include "points/variant_guess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

const std::string kGood = "0000134 52 30.000N118 07 30.000W";
const std::string kGeoTold = ": read as a geographic point file (give --xy to read it as planar)\n";
const std::string kXyTold = ": read as a planar point file (give --geo to read it as geographic)\n";

std::string repeated(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

struct ToldCase {
  const char* name;
  std::string file;
  const char* option;  // the variant told, or nullptr: refused
  const char* refusal = "";
};

TEST(PointsVariantGuess, TellsTheVariantFromTheFile) {
  const std::vector<ToldCase> cases = {
      {"fixed columns, a heading and a byte-order mark",
       "\xEF\xBB\xBFPOINTS\r\n" + kGood + "\r\n\r\n0000234 48 15.250n118 03 45.500e\r\n", "--geo"},
      {"loose geographic forms",
       "00001 34 52 30 N 118 7 30 W\n00002\t34\xC2\xB0"
       "48'15.25\"N\t118\xC2\xB0"
       "3'45.5\"W\n00005 34 52 30 118 7 30\n00003,34.875,-118.125\n",
       "--geo"},
      {"geographic slips are still geographic", "0000334 52 30N118 07 30W\r\n" + kGood + "\r\n",
       "--geo"},
      {"planar", "ID X Y\n1,3512345.5,5612345.25\n2 3512346.5 5612346.25\n3\t3.5E6\t5.6e6\n",
       "--xy"},
      {"only the first 200 lines are looked at",
       repeated(kGood + "\r\n", 200) + repeated("7,1,2\r\n", 300), "--geo"},
      {"empty", "", nullptr, "no point line to tell"},
      {"blank lines only", "\r\n  \r\n\t\n", nullptr, "no point line to tell"},
      {"mixed evenly", "1,2,3\n" + kGood + "\n4 5 6\n0000234 48 15.250N118 03 45.500W\n", nullptr,
       "(of 4 lines looked at, 2 read as geographic, 2 as planar)"},
      {"not much more of one than of the other", "1,2,3\n" + kGood + "\n" + kGood + "\n", nullptr,
       "(of 3 lines looked at, 2 read as geographic, 1 as planar)"},
      {"unreadable", "NAME;EAST;NORTH\nfirst;a;b\n1,2,3\n", nullptr,
       "(of 3 lines looked at, 0 read as geographic, 1 as planar)"},
  };
  for (const ToldCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("pts.txt", c.file);
    const ArgumentsRun told = run_with_arguments(dir.path(), "mapdbpoints", {"pts.txt"});
    if (c.option == nullptr) {
      EXPECT_EQ(told.exit_code, 2);
      EXPECT_EQ(told.out, "");
      // One line: the file, why it does not tell, and what to give.
      EXPECT_EQ(told.err.rfind("mapdbpoints: pts.txt: ", 0), 0u) << told.err;
      EXPECT_NE(told.err.find(c.refusal), std::string::npos) << told.err;
      EXPECT_EQ(told.err.find('\n'), told.err.size() - 1) << told.err;
      EXPECT_TRUE(told.err.ends_with(": give --geo or --xy\n")) << told.err;
      continue;
    }
    const ArgumentsRun given = run_with_arguments(dir.path(), "mapdbpoints", {c.option, "pts.txt"});
    const std::string line = "pts.txt" + (c.option == std::string("--geo") ? kGeoTold : kXyTold);
    EXPECT_EQ(told.out, line + given.out);
    EXPECT_EQ(told.exit_code, given.exit_code);
    EXPECT_EQ(told.err, given.err);
    // Beside a CSV table the line goes to standard error, with the summary.
    const ArgumentsRun csv =
        run_with_arguments(dir.path(), "mapdbpoints", {"--format", "csv", "pts.txt"});
    const ArgumentsRun csv_given =
        run_with_arguments(dir.path(), "mapdbpoints", {c.option, "--format=csv", "pts.txt"});
    EXPECT_EQ(csv.out, csv_given.out);
    EXPECT_EQ(csv.err, line + csv_given.err);
  }
}

TEST(PointsVariantGuess, OptionsThatNeedTheVariantWaitForIt) {
  TempDir dir;
  dir.write("geo.txt", kGood + "\r\n");
  const ArgumentsRun sheet = run_with_arguments(dir.path(), "mapdbpoints",
                                                {"--sheet", "1:34,52,30,N,118,7,30,W", "geo.txt"});
  EXPECT_EQ(sheet.exit_code, 0) << sheet.err;
  const ArgumentsRun tolerance =
      run_with_arguments(dir.path(), "mapdbpoints", {"--tolerance", "1", "geo.txt"});
  EXPECT_EQ(tolerance.exit_code, 2);
  EXPECT_NE(tolerance.err.find("--tolerance is for --xy"), std::string::npos) << tolerance.err;
  const ArgumentsRun missing = run_with_arguments(dir.path(), "mapdbpoints", {"none.txt"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "mapdbpoints: none.txt: File not found\n");
}

// The repair as the field writes it, `mapdbpoints --fix OUT FILE`: the copy --geo makes.
TEST(PointsVariantGuess, FixWithoutTheVariantWritesTheCopyOfGeo) {
  TempDir dir;
  dir.write("loose.txt",
            "POINT LIST\n00001 34 52 30 N 118 7 30 W\n2\t34\xC2\xB0"
            "48'15.25\"N\t118\xC2\xB0"
            "3'45.5\"W\n00003,34.875,-118.125\n00004 34 52 30.12345 N 118 07 30 W\n");
  const ArgumentsRun told =
      run_with_arguments(dir.path(), "mapdbpoints", {"--fix", "told.txt", "loose.txt"});
  const ArgumentsRun given =
      run_with_arguments(dir.path(), "mapdbpoints", {"--geo", "--fix", "given.txt", "loose.txt"});
  EXPECT_EQ(told.exit_code, 1) << told.err;
  EXPECT_EQ(given.exit_code, 1) << given.err;
  EXPECT_EQ(dir.read("told.txt"), dir.read("given.txt"));
  EXPECT_NE(dir.read("told.txt").find(kGood + "\r\n"), std::string::npos);
  std::string report = given.out;
  report.replace(report.find("given.txt"), 9, "told.txt");
  EXPECT_EQ(told.out, "loose.txt" + kGeoTold + report);
}

// What was read to tell the variant is read again from memory: a FIFO is opened and read
// once, and every line is reported as from a plain file.
TEST(PointsVariantGuess, ReadsAFifoOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs";
#else
  TempDir dir;
  std::string file;
  for (int i = 0; i < 3000; ++i) file += std::to_string(i) + "," + std::to_string(i) + ".5,7\n";
  dir.write("pts.txt", file);
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(dir.file("fifo"), std::ios::binary) << file; });
  const ArgumentsRun fifo = run_with_arguments(dir.path(), "mapdbpoints", {"fifo"});
  writer.join();
  const ArgumentsRun plain = run_with_arguments(dir.path(), "mapdbpoints", {"--xy", "pts.txt"});
  EXPECT_EQ(fifo.exit_code, 0) << fifo.err;
  EXPECT_EQ(fifo.out, "fifo" + kXyTold + plain.out);
  EXPECT_NE(fifo.out.find("3000 lines read, 3000 points"), std::string::npos);
#endif
}

// Where the lines looked at end, and how many of a kind make a variant.
TEST(PointsVariantGuess, CountsTheLinesOfTheStart) {
  struct Case {
    const char* name;
    std::string start;
    bool whole;
    std::uint64_t lines, geographic, planar;
    bool told;
  };
  const std::string geo = kGood + "\r";
  for (const Case& c : {
           Case{"CR line ends", repeated(geo, 3), true, 3, 3, 0, true},
           Case{"three to one", repeated(geo, 3) + "1 2 3\r", true, 4, 3, 1, true},
           Case{"half is not most", geo + "HEADING\r", true, 2, 1, 0, false},
           Case{"a line cut by the bound is not looked at", geo + "1 2 3", false, 1, 1, 0, true},
           Case{"the last line of the file is", geo + "1 2 3", true, 2, 1, 1, false},
           Case{"nothing after a Ctrl-Z", geo + "\x1A" + "1 2 3\r1 2 3\r", false, 1, 1, 0, true},
       }) {
    SCOPED_TRACE(c.name);
    const VariantGuess guess = guess_point_variant(c.start, c.whole);
    EXPECT_EQ(guess.lines, c.lines);
    EXPECT_EQ(guess.geographic, c.geographic);
    EXPECT_EQ(guess.planar, c.planar);
    EXPECT_EQ(guess.variant.has_value(), c.told);
  }
}

}  // namespace
}  // namespace mapdb
