// mapdbpoints on a point file whose last line is 100 MiB long without a line end: the check
// reports what it reports for the line cut short, and neither the check nor --fix holds
// more of the line than they need.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// Under the sanitizers a program's own memory is larger: there only the long line's share
// is bounded.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainBuild = true;
#else
constexpr bool kPlainBuild = false;
#endif

TEST(PointsLongLine, ReportsWhatTheLineCutShortGivesInBoundedMemory) {
  struct Case {
    const char* variant;
    std::string start;
    char filler;
  };
  for (const Case& c :
       {Case{"--geo", "0000134 52 30.000N118 07 30.000W\r\n0000234 48 15.250N118 03 45.500W", '7'},
        Case{"--xy", "1,2,3\r\n4,5,6.", '9'}}) {
    SCOPED_TRACE(c.variant);
    TempDir dir;
    dir.write("short.txt", c.start + std::string(40, c.filler));
    dir.write("long.txt", c.start + std::string(100u << 20, c.filler));
    const ArgumentsRun cut =
        run_with_arguments(dir.path(), "mapdbpoints", {c.variant, "short.txt"});
    const ArgumentsRun whole =
        run_with_arguments(dir.path(), "mapdbpoints", {c.variant, "long.txt"});
    EXPECT_EQ(whole.out, cut.out);
    EXPECT_EQ(whole.err, cut.err);
    EXPECT_EQ(whole.exit_code, cut.exit_code);
    EXPECT_LE(whole.peak_kib, cut.peak_kib + 4 * 1024);
    const ArgumentsRun fixed =
        run_with_arguments(dir.path(), "mapdbpoints", {c.variant, "--fix", "out.txt", "long.txt"});
    EXPECT_EQ(fixed.exit_code, 1) << fixed.err;  // a line that long is no point line
    EXPECT_EQ(dir.read("out.txt").size(), c.start.size() + (100u << 20) + 2);
    EXPECT_LE(fixed.peak_kib, cut.peak_kib + 4 * 1024);
    if (kPlainBuild) {
      EXPECT_LT(whole.peak_kib, 16 * 1024);
      EXPECT_LT(fixed.peak_kib, 16 * 1024);
    }
  }
}

}  // namespace
}  // namespace mapdb
