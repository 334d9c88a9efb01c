// A point file whose last line is 100 MiB long and has no line end: each builder gives the
// transcript and the data base that the same line cut to 40 characters of its long run gives,
// and holds no more of the line than its point needs.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

struct LongLineCase {
  const char* program;
  const char* dialogue;  // up to the file name
  std::string start;     // the file up to the long run
  char filler;           // the long run of the last line
};

void PrintTo(const LongLineCase& c, std::ostream* out) {
  *out << c.program << " with a long run of '" << c.filler << "'";
}

class LongLine : public ::testing::TestWithParam<LongLineCase> {};

// Under the sanitizers a program's own memory is larger; what matters is that the long line
// adds nothing, so the limit is the short line's peak plus a little, and 16 MiB where the
// build is a plain optimised one.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainBuild = true;
#else
constexpr bool kPlainBuild = false;
#endif

TEST_P(LongLine, GivesWhatTheLineCutShortGivesInBoundedMemory) {
  const LongLineCase& c = GetParam();
  TempDir short_dir, long_dir;
  short_dir.write("short.txt", c.start + std::string(40, c.filler));
  long_dir.write("long.txt", c.start + std::string(100u << 20, c.filler));
  const std::string tail = "\n1\nN\n";
  const ProgramResult cut =
      run_in(short_dir.path(), c.program, c.dialogue + std::string("short.txt") + tail);
  const ProgramResult whole =
      run_in(long_dir.path(), c.program, c.dialogue + std::string("long.txt") + tail);

  std::string expected = cut.output;
  expected.replace(expected.find("short.txt"), 9, "long.txt");
  EXPECT_EQ(whole.output, expected);
  EXPECT_EQ(whole.exit_code, cut.exit_code);
  EXPECT_EQ(long_dir.read("DB.NDX"), short_dir.read("DB.NDX"));
  EXPECT_EQ(long_dir.read("DB.LSF"), short_dir.read("DB.LSF"));
  EXPECT_LE(whole.peak_kib, cut.peak_kib + 4 * 1024);
  if (kPlainBuild) {
    EXPECT_LT(whole.peak_kib, 16 * 1024);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Builders, LongLine,
    ::testing::Values(
        // A point line that goes on and on: its columns are read, the rest is not kept.
        LongLineCase{"geomapdb", "DB\nT\n1\n34,52,30,N,118,7,30,W\n",
                     "0000134 52 30.000N118 07 30.000W\r\n0000234 48 15.250N118 03 45.500W", '7'},
        // Blanks after the columns are cut whatever their number.
        LongLineCase{"geomapdb", "DB\nT\n1\n34,52,30,N,118,7,30,W\n", "00003  1", ' '},
        // A number whose item goes on with characters that are not part of it.
        LongLineCase{"xymapdb", "DB\nT\n1\n100,50\n", "1,2,3\r\n4,5,6", 'x'},
        // A number of 100 million decimals, of which 18 digits count.
        LongLineCase{"xymapdb", "DB\nT\n1\n100,50\n", "1,2,3\r\n4,5,6.", '9'}),
    [](const auto& info) { return std::string(info.param.program) + std::to_string(info.index); });

}  // namespace
}  // namespace mapdb
