// The command line of every program: --help and --version answer on standard output with
// status 0; the builders refuse any other argument with the usage on standard error and
// status 2, before the dialogue starts.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/fault_file_system.h"
#include "tests/support/test_paths.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

struct Ran {
  int status;
  std::string out;
  std::string err;
};

Ran run_with(const TempDir& dir, const std::string& program, const std::string& argument) {
  const std::string command = "'" + bin_dir() + "/" + program + "' " + argument + " >'" +
                              dir.file("out") + "' 2>'" + dir.file("err") + "' </dev/null";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("out"), dir.read("err")};
}

TEST(ProgramArguments, HelpVersionAndRefusal) {
  TempDir dir;
  for (const std::string program : {"geomapdb", "xymapdb", "mapdbpoints"}) {
    SCOPED_TRACE(program);
    const Ran help = run_with(dir, program, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: " + program, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const Ran version = run_with(dir, program, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(program + " ", 0), 0u) << version.out;
    const Ran other = run_with(dir, program, "--bogus");
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.out, "");
    EXPECT_NE(other.err.find("Usage: " + program), std::string::npos) << other.err;
  }
  // A builder given a stray argument writes no data base and asks nothing.
  EXPECT_EQ(run_with(dir, "geomapdb", "points.txt").status, 2);
  EXPECT_EQ(run_with(dir, "xymapdb", "--help extra").status, 2);
}

}  // namespace
}  // namespace mapdb
