// The command line of every program, in the GNU manner: --help and --version answer on
// standard output with status 0, a write error on it gives status 2, an unknown option a
// one-line message and a hint to --help on standard error with status 2, and unambiguous
// prefixes of the long options are taken.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// Runs the program in the folder with the words of `arguments` as its arguments.
ArgumentsRun run_with(const TempDir& dir, const std::string& program, const std::string& arguments,
                      const std::string& output_file = {}) {
  std::vector<std::string> words;
  std::istringstream in(arguments);
  for (std::string word; in >> word;) words.push_back(word);
  return run_with_arguments(dir.path(), program, words, output_file);
}

TEST(ProgramArguments, GnuConventionsInEveryProgram) {
  TempDir dir;
  for (const std::string program : {"geomapdb", "xymapdb", "mapdbdump", "mapdbpoints"}) {
    SCOPED_TRACE(program);
    for (const char* help_word : {"--help", "--hel", "--h", "-h"}) {
      const ArgumentsRun help = run_with(dir, program, help_word);
      EXPECT_EQ(help.exit_code, 0) << help_word;
      EXPECT_EQ(help.out.rfind("Usage: " + program, 0), 0u) << help.out;
      EXPECT_EQ(help.err, "");
    }
    const ArgumentsRun version = run_with(dir, program, "--vers");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_TRUE(std::regex_match(
        version.out, std::regex(program + " \\(mapdb\\) [0-9]+\\.[0-9]+\\.[0-9]+\n"
                                          "Copyright \\(c\\) [0-9]{4} The mapdb developers, "
                                          "under the MIT License \\(no warranty\\)\\.\n")))
        << version.out;

    const std::string hint = "Try '" + program + " --help' for more information.\n";
    const std::pair<const char*, std::string> refused[] = {
        {"--bogus", "unrecognized option '--bogus'"},
        {"-q", "invalid option -- 'q'"},
        {"--help=1", "option '--help' doesn't allow an argument"},
    };
    for (const auto& [arguments, message] : refused) {
      const ArgumentsRun other = run_with(dir, program, arguments);
      EXPECT_EQ(other.exit_code, 2);
      EXPECT_EQ(other.out, "");
      EXPECT_EQ(other.err, program + ": " + message + "\n" + hint);
    }

#ifndef _WIN32  // Windows has no full device to write to
    for (const char* arguments : {"--help", "--version"}) {
      const ArgumentsRun full = run_with(dir, program, arguments, "/dev/full");
      EXPECT_EQ(full.exit_code, 2) << arguments;
      EXPECT_EQ(full.err, program + ": write error: No space left on device\n");
    }
#endif
  }
  // A builder given a stray argument writes no data base and asks nothing.
  const ArgumentsRun stray = run_with(dir, "geomapdb", "points.txt");
  EXPECT_EQ(stray.exit_code, 2);
  EXPECT_EQ(stray.err.rfind("geomapdb: unexpected argument 'points.txt'", 0), 0u) << stray.err;
  EXPECT_EQ(run_with(dir, "xymapdb", "--help extra").exit_code, 2);
}

}  // namespace
}  // namespace mapdb
