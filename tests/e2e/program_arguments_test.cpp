// The command line of every program: --help and --version answer on standard output with
// status 0; the builders refuse any other argument with the usage on standard error and
// status 2, before the dialogue starts.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// Runs the program in the folder with the words of `arguments` as its arguments.
ArgumentsRun run_with(const TempDir& dir, const std::string& program,
                      const std::string& arguments) {
  std::vector<std::string> words;
  std::istringstream in(arguments);
  for (std::string word; in >> word;) words.push_back(word);
  return run_with_arguments(dir.path(), program, words);
}

TEST(ProgramArguments, HelpVersionAndRefusal) {
  TempDir dir;
  for (const std::string program : {"geomapdb", "xymapdb", "mapdbpoints"}) {
    SCOPED_TRACE(program);
    const ArgumentsRun help = run_with(dir, program, "--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("Usage: " + program, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const ArgumentsRun version = run_with(dir, program, "--version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind(program + " ", 0), 0u) << version.out;
    const ArgumentsRun other = run_with(dir, program, "--bogus");
    EXPECT_EQ(other.exit_code, 2);
    EXPECT_EQ(other.out, "");
    EXPECT_NE(other.err.find("Usage: " + program), std::string::npos) << other.err;
  }
  // A builder given a stray argument writes no data base and asks nothing.
  EXPECT_EQ(run_with(dir, "geomapdb", "points.txt").exit_code, 2);
  EXPECT_EQ(run_with(dir, "xymapdb", "--help extra").exit_code, 2);
}

}  // namespace
}  // namespace mapdb
