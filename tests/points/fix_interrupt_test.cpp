// An interrupted --fix: SIGINT or SIGTERM while it reads a pipe leaves neither OUT nor the
// copy it was gathering; a copy left by a killed run is named, and replaced under --force;
// --force keeps OUT's permissions.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/points/mapdbpoints_in_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

const std::string kGood = "0000134 52 30.000N118 07 30.000W";

bool exists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

// Starts mapdbpoints --fix on a FIFO, feeds it some lines and keeps the FIFO open, then sends
// the signal once the copy has been started; returns how the program ended.
int interrupted_fix(const TempDir& dir, int signal) {
  const std::string fifo = dir.file("fifo");
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string program = bin_dir() + "/mapdbpoints";
  const std::string out = dir.file("out.txt");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(program.c_str(), program.c_str(), "--geo", "--fix", out.c_str(), fifo.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::ofstream feed(fifo, std::ios::binary);
  for (int i = 0; i < 100000; ++i) feed << kGood << "\r\n";
  feed.flush();
  for (int i = 0; i < 500 && !exists(out + ".part"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(exists(out + ".part"));
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(FixInterrupt, StopSignalsLeaveNothingBehind) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const int status = interrupted_fix(dir, signal);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(exists(dir.file("out.txt.part")));
    EXPECT_FALSE(exists(dir.file("out.txt")));
  }
}

TEST(FixInterrupt, CopyLeftByAKilledRunIsNamedAndReplacedUnderForce) {
  TempDir dir;
  const int status = interrupted_fix(dir, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_TRUE(exists(dir.file("out.txt.part")));
  dir.write("in.txt", kGood + "\r\n");
  const RunResult refused = run({"--geo", "--fix", dir.file("out.txt"), dir.file("in.txt")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("left by an interrupted run? remove it, or give --force"),
            std::string::npos)
      << refused.err;
  const RunResult forced =
      run({"--geo", "--force", "--fix", dir.file("out.txt"), dir.file("in.txt")});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(dir.read("out.txt"), kGood + "\r\n");
  EXPECT_FALSE(exists(dir.file("out.txt.part")));
}

TEST(FixInterrupt, ForceKeepsThePermissionsOfOut) {
  TempDir dir;
  dir.write("in.txt", kGood + "\n");
  dir.write("out.txt", "old");
  ASSERT_EQ(::chmod(dir.file("out.txt").c_str(), 0640), 0);
  EXPECT_EQ(run({"--geo", "--force", "--fix", dir.file("out.txt"), dir.file("in.txt")}).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.read("out.txt"), kGood + "\r\n");
}

}  // namespace
}  // namespace mapdb
