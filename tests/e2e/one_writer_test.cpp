// One writer at a time, with two real processes: while one builder writes a data base, a
// second one (of either kind) that opens it is refused with error 70, and the first run's data
// base comes out as it would have alone.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "tests/support/program_command.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// A built program in line mode whose dialogue is given piece by piece.
class RunningProgram {
 public:
  RunningProgram(const std::string& directory, const std::string& program) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    const ProgramCommand command(bin_dir() + "/" + program, {});
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      if (::chdir(directory.c_str()) != 0) ::_exit(127);
      command.exec();
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~RunningProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      finish();
    }
  }

  void send(const std::string& text) {
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("write");
    }
  }
  // Reads the transcript until it holds the text; false when the program ends first.
  bool wait_for(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !read_some()) return false;
    }
    return true;
  }
  // Closes the input, reads the rest of the transcript and gives the exit status.
  int finish() {
    ::close(input_);
    while (read_some()) {
    }
    ::close(output_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string output;

 private:
  bool read_some() {
    pollfd fd{output_, POLLIN, 0};
    if (::poll(&fd, 1, 1000) <= 0) return true;
    char buffer[4096];
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

TEST(OneWriter, ASecondBuilderOfTheDataBaseIsRefusedAndTheFirstRunIsUnharmed) {
  const std::string points = "7,1.5,-2.25\r\n8,100.5,200.25\r\n9 0 10\r\n";
  const std::string rest = "PLAN\n1\n100,50\npts.txt\n3\nN\n";
  TempDir alone;
  alone.write("pts.txt", points);
  ASSERT_EQ(run_in(alone.path(), "xymapdb", "XY\n" + rest).exit_code, 0);

  // The second writer answers the question before an existing data base is written over.
  const std::pair<const char*, const char*> seconds[] = {
      {"xymapdb", "XY\nY\nOTHER\n1\n100,50\npts.txt\n3\nN\n"},
      {"geomapdb", "XY\nY\nOTHER\n1\n34,52,30,N,118,7,30,W\npts.txt\n3\nN\n"}};
  for (const auto& [program, dialogue] : seconds) {
    SCOPED_TRACE(program);
    TempDir dir;
    dir.write("pts.txt", points);
    RunningProgram first(dir.path(), "xymapdb");
    first.send("XY\n");
    // The data base is open, and stays open while the title is asked for.
    ASSERT_TRUE(first.wait_for("ENTER TITLE OF MAP: ")) << first.output;
    const ProgramResult second = run_in(dir.path(), program, dialogue);
    EXPECT_EQ(second.exit_code, 70) << second.output;
    EXPECT_NE(second.output.find("Permission denied"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("ENTER TITLE OF MAP: "), std::string::npos)
        << "refused before the title is asked for";
    first.send(rest);
    EXPECT_EQ(first.finish(), 0) << first.output;
    EXPECT_EQ(dir.read("XY.NDX"), alone.read("XY.NDX"));
    EXPECT_EQ(dir.read("XY.LSF"), alone.read("XY.LSF"));
    // The lock went with the first run.
    EXPECT_EQ(run_in(dir.path(), program, dialogue).exit_code, 0);
  }
}

}  // namespace
}  // namespace mapdb
