// Both builders, a whole dialogue each, once per write position: the nth write fails with a
// full disk or a device error, or stores half its bytes; and once per record boundary under a
// file size limit. Every time the report and exit status must be those of the failure, and the
// index header must count exactly the points both of whose records are in the files.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dump/dump_run.h"
#include "geo/geographic_builder.h"
#include "mapdb/file_real.h"
#include "mapdb/record_file.h"
#include "services/console/console_face.h"
#include "services/program_end.h"
#include "services/services.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/program_command.h"
#include "tests/support/scripted_face.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/support/tmux_session.h"
#include "xy/planar_builder.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

constexpr int kPoints = 40;

struct Variant {
  const char* program;
  const char* module;
  std::size_t record_length;
  std::string corner;
  std::string older_corner;  // that of an older data base of the name
  std::function<std::string(int)> line;
  std::function<void(Services&)> body;
};

const Variant kVariants[] = {
    {"geomapdb", "GEOMAPDB", 16, "34,52,30,N,118,7,30,W", "35,0,0,N,119,0,0,W",
     [](int k) {
       return std::to_string(1000000 + k).substr(1) + " 34 52 " + std::to_string(10 + k % 40) +
              ".5N118 07 20.25W";
     },
     [](Services& s) { GeographicBuilder(s).run(); }},
    {"xymapdb", "XYMAPDB ", 8, "100,50", "300,90",
     [](int k) {
       return std::to_string(k) + "," + std::to_string(100 + k) + ".5,-" + std::to_string(k * 3);
     },
     [](Services& s) { PlanarBuilder(s).run(); }},
};

std::string point_file(const Variant& variant) {
  std::string text;
  for (int k = 1; k <= kPoints; ++k) text += variant.line(k) + "\r\n";
  return text;
}

// `over`: the answer to the question before an existing data base is written over.
std::string dialogue(const Variant& variant, const std::string& points,
                     const std::string& over = "") {
  return "DB\n" + over + "SWEEP\n1\n" + variant.corner + "\n" + points + "\n7\nN\n";
}

struct Outcome {
  std::string output;
  int exit_code = -1;
  std::string index;
  std::string coordinates;
};

// Whether the files hold the header, title and corners at all.
bool has_header(const Variant& variant, const Outcome& run) {
  return run.index.size() >= 20 && run.coordinates.size() >= 5 * variant.record_length;
}

// The header's point count.
float counted(const Outcome& run) {
  return decode_real4(real4_at(reinterpret_cast<const std::uint8_t*>(run.index.data())));
}

// Whether point k's records both stand in the files as the run without faults wrote them.
bool point_stored(const Variant& variant, const Outcome& run, const Outcome& clean, int k) {
  const std::size_t at_index = 20 * static_cast<std::size_t>(k);
  const std::size_t length = variant.record_length;
  const std::size_t at_coordinates = length * (4 + static_cast<std::size_t>(k));
  return run.index.size() >= at_index + 20 &&
         run.index.compare(at_index, 20, clean.index, at_index, 20) == 0 &&
         run.coordinates.size() >= at_coordinates + length &&
         run.coordinates.compare(at_coordinates, length, clean.coordinates, at_coordinates,
                                 length) == 0;
}

// The header counts exactly the points both of whose records are stored, with the title
// and corners and the header's other bytes as in the run without faults. After a crash,
// which leaves no time for a last header, points stored since the last one may be uncounted.
void expect_counts_what_is_stored(const Variant& variant, const Outcome& run, const Outcome& clean,
                                  bool crashed = false) {
  if (!has_header(variant, run)) return;  // the first header itself failed
  const float count = counted(run);
  ASSERT_GE(count, 0.0f);
  ASSERT_LE(count, static_cast<float>(kPoints));
  const int points = static_cast<int>(count);
  for (int k = 1; k <= points; ++k) ASSERT_TRUE(point_stored(variant, run, clean, k)) << k;
  EXPECT_FALSE(!crashed && points < kPoints && point_stored(variant, run, clean, points + 1))
      << "point " << points + 1 << " is stored but not counted";
  const std::size_t corners = 5 * variant.record_length;
  EXPECT_EQ(run.coordinates.substr(0, corners), clean.coordinates.substr(0, corners));
  EXPECT_EQ(run.index.substr(4, 4), clean.index.substr(4, 4));
}

class BuilderRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    // Small write-behind ranges, so a short run meets many write-outs and checkpoints.
    set_record_write_behind(64);
    old_dir_ = std::filesystem::current_path().string();
  }
  void TearDown() override {
    set_record_write_behind(256 * 1024);
    if (::chdir(old_dir_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_dir_;
  }

  // One whole dialogue in a fresh folder, in this process, through the fault file system.
  Outcome run(const Variant& variant, const std::function<void(FaultFileSystem&)>& fault,
              int* writes = nullptr, const std::string& more_lines = {}) {
    TempDir dir;
    FaultFileSystem files;
    fault(files);
    const Outcome outcome = run_in(dir, variant, files, more_lines);
    if (writes != nullptr) *writes = files.calls(FsCall::WriteAt);
    EXPECT_EQ(files.open_descriptors(), 0);
    return outcome;
  }

  // The dialogue in that folder; over the data base `older` when given, whose files are put
  // there first and written over with the operator's consent.
  Outcome run_in(const TempDir& dir, const Variant& variant, FileSystem& files,
                 const std::string& more_lines = {}, const Outcome* older = nullptr) {
    dir.write("POINTS.TXT", point_file(variant) + more_lines);
    if (older != nullptr) {
      dir.write("DB.NDX", older->index);
      dir.write("DB.LSF", older->coordinates);
    }
    if (::chdir(dir.path().c_str()) != 0) throw std::runtime_error("chdir");
    LineConsole line(dialogue(variant, "POINTS.TXT", older != nullptr ? "Y\n" : ""));
    Services services(line.console, files, line.io, variant.module);
    const EndStatus status = run_program(services, [&] { variant.body(services); });
    Outcome outcome{line.io.output(), status.exit_code, dir.read("DB.NDX"), dir.read("DB.LSF")};
    if (::chdir(old_dir_.c_str()) != 0) throw std::runtime_error("chdir");
    return outcome;
  }

  std::string old_dir_;
};

class WriteFaultSweep : public BuilderRuns, public ::testing::WithParamInterface<int> {};

// The writes of the first header: the index header cleared, the title and corners, the index
// header that counts no points.
constexpr int kFirstHeaderWrites = 3;

// Whether the index header is the cleared one, which no reader takes for a data base's.
bool header_cleared(const Outcome& run) {
  return run.index.size() >= 20 && run.index.compare(0, 20, std::string(20, '\0')) == 0;
}

TEST_P(WriteFaultSweep, EveryWritePositionFailingKeepsTheHeaderTrue) {
  const Variant& variant = kVariants[GetParam()];
  int writes = 0;
  const Outcome clean = run(
      variant, [](FaultFileSystem&) {}, &writes);
  ASSERT_EQ(clean.exit_code, 0);
  ASSERT_EQ(counted(clean), static_cast<float>(kPoints));
  ASSERT_GT(writes, 20) << "the write-outs should be many";

  struct Fault {
    const char* what;
    int exit_code;
    const char* report;
    std::function<void(FaultFileSystem&, int)> inject;
  };
  const Fault faults[] = {
      {"ENOSPC", 61, "\nDisk full in line ",
       [](FaultFileSystem& f, int n) { f.fail(FsCall::WriteAt, ENOSPC, n); }},
      {"EIO", 57, "\nDevice I/O error in line ",
       [](FaultFileSystem& f, int n) { f.fail(FsCall::WriteAt, EIO, n); }},
      {"half stored", 0, nullptr, [](FaultFileSystem& f, int n) { f.half_write(n); }},
  };
  for (const Fault& fault : faults) {
    for (int n = 1; n <= writes; ++n) {
      SCOPED_TRACE(std::string(fault.what) + " at write " + std::to_string(n));
      const Outcome outcome = run(variant, [&](FaultFileSystem& f) { fault.inject(f, n); });
      EXPECT_EQ(outcome.exit_code, fault.exit_code);
      if (fault.report == nullptr) {
        // The rest of a write that stored half is written again: nothing is lost.
        EXPECT_EQ(outcome.output, clean.output);
        EXPECT_EQ(outcome.index, clean.index);
        EXPECT_EQ(outcome.coordinates, clean.coordinates);
        continue;
      }
      EXPECT_NE(outcome.output.find(fault.report), std::string::npos) << outcome.output;
      if (n <= kFirstHeaderWrites) {
        EXPECT_TRUE(header_cleared(outcome));
        continue;
      }
      expect_counts_what_is_stored(variant, outcome, clean);
    }
  }
}

// Whether mapdbdump --check calls the data base DB in the folder consistent.
bool check_passes(const TempDir& dir) {
  std::ostringstream out;
  std::ostringstream err;
  return run_mapdbdump({"--check", dir.file("DB")}, posix_file_system(), out, err) == kDumpSuccess;
}

// The real file system, with the process ending at once, as at a crash, before the nth
// positioned write.
class CrashingFileSystem : public FaultFileSystem {
 public:
  static constexpr int kCrashed = 99;
  explicit CrashingFileSystem(int nth) : nth_(nth) {}
  std::size_t write_at(int fd, const void* buffer, std::size_t n, std::uint64_t offset) override {
    if (++count_ == nth_) ::_exit(kCrashed);
    return FaultFileSystem::write_at(fd, buffer, n, offset);
  }

 private:
  int nth_;
  int count_ = 0;
};

// Runs written over an older data base of the name, which holds more points under another
// title and other corners. However a run ends, the files hold a true new data base (this
// run's title and corners, a header counting what is stored) or one the check refuses: never
// older points or counts beside the new title and corners, nor new counts beside the old.
class OverAnOlderDataBase : public BuilderRuns, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    BuilderRuns::SetUp();
    const Variant& variant = kVariants[GetParam()];
    TempDir dir;
    std::string points;
    for (int k = 1; k <= kOlderPoints; ++k) points += variant.line(k + 100) + "\r\n";
    dir.write("OLDER.TXT", points);
    if (::chdir(dir.path().c_str()) != 0) throw std::runtime_error("chdir");
    LineConsole line("DB\nOLDER\n1\n" + variant.older_corner + "\nOLDER.TXT\n3\nN\n");
    Services services(line.console, posix_file_system(), line.io, variant.module);
    const EndStatus status = run_program(services, [&] { variant.body(services); });
    older_ = Outcome{line.io.output(), status.exit_code, dir.read("DB.NDX"), dir.read("DB.LSF")};
    if (::chdir(old_dir_.c_str()) != 0) throw std::runtime_error("chdir");
    ASSERT_EQ(older_.exit_code, 0) << older_.output;
    ASSERT_EQ(counted(older_), static_cast<float>(kOlderPoints));
  }

  // The outcome of a run over the older data base that ends as it may: a true new data base,
  // or one the check refuses.
  void expect_new_or_refused(const Variant& variant, const TempDir& dir, const Outcome& run,
                             const Outcome& clean, bool crashed = false) {
    if (check_passes(dir)) expect_counts_what_is_stored(variant, run, clean, crashed);
  }

  static constexpr int kOlderPoints = kPoints + 20;
  Outcome older_;
};

TEST_P(OverAnOlderDataBase, AFailedWriteNeverMixesOldAndNew) {
  const Variant& variant = kVariants[GetParam()];
  TempDir clean_dir;
  FaultFileSystem no_faults;
  const Outcome clean = run_in(clean_dir, variant, no_faults, {}, &older_);
  ASSERT_EQ(clean.exit_code, 0) << clean.output;
  ASSERT_TRUE(check_passes(clean_dir));
  ASSERT_EQ(counted(clean), static_cast<float>(kPoints));

  struct Fault {
    FsCall call;
    int code;
    int exit_code;
    int first_header_calls;  // the calls of that kind the first header makes
  };
  const Fault faults[] = {{FsCall::WriteAt, EIO, 57, kFirstHeaderWrites},
                          {FsCall::WriteAt, ENOSPC, 61, kFirstHeaderWrites},
                          {FsCall::Sync, EIO, 57, 2}};
  for (const Fault& fault : faults) {
    for (int n = 1; n <= no_faults.calls(fault.call); ++n) {
      SCOPED_TRACE("errno " + std::to_string(fault.code) + " at call " + std::to_string(n) +
                   (fault.call == FsCall::Sync ? " of sync" : " of write"));
      TempDir dir;
      FaultFileSystem files;
      files.fail(fault.call, fault.code, n);
      const Outcome outcome = run_in(dir, variant, files, {}, &older_);
      EXPECT_EQ(outcome.exit_code, fault.exit_code);
      EXPECT_EQ(files.open_descriptors(), 0);
      // Within the first header not even an empty data base is there yet.
      if (n <= fault.first_header_calls) {
        EXPECT_FALSE(check_passes(dir));
      }
      expect_new_or_refused(variant, dir, outcome, clean);
    }
  }
}

TEST_P(OverAnOlderDataBase, ACrashAtAnyWriteNeverMixesOldAndNew) {
  const Variant& variant = kVariants[GetParam()];
  TempDir clean_dir;
  FaultFileSystem no_faults;
  const Outcome clean = run_in(clean_dir, variant, no_faults, {}, &older_);
  const int writes = no_faults.calls(FsCall::WriteAt);

  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("crash before write " + std::to_string(n));
    TempDir dir;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CrashingFileSystem files(n);
      run_in(dir, variant, files, {}, &older_);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), CrashingFileSystem::kCrashed);
    const Outcome outcome{"", -1, dir.read("DB.NDX"), dir.read("DB.LSF")};
    if (n == 1) {
      // Nothing of the run was written: the older data base stands as it was.
      EXPECT_EQ(outcome.index, older_.index);
      EXPECT_EQ(outcome.coordinates, older_.coordinates);
      continue;
    }
    if (n <= kFirstHeaderWrites) {
      EXPECT_FALSE(check_passes(dir));
    }
    expect_new_or_refused(variant, dir, outcome, clean, true);
  }
}

INSTANTIATE_TEST_SUITE_P(Builders, OverAnOlderDataBase, ::testing::Values(0, 1),
                         [](const auto& info) {
                           return std::string(kVariants[info.param].program);
                         });

// geomapdb reports a bad point line and goes on: only xymapdb has a later error of its own.
TEST_F(BuilderRuns, AFailedWriteOfGatheredRecordsIsReportedBeforeALaterBadLine) {
  const Variant& variant = kVariants[1];
  set_record_write_behind(256 * 1024);  // every point waits until the end of the file
  // A point line with a number too large for a 4-byte real, after all the points.
  const std::string bad_line = "99,1E40,1\r\n";
  const Outcome bad = run(
      variant, [](FaultFileSystem&) {}, nullptr, bad_line);
  ASSERT_NE(bad.exit_code, 0);
  ASSERT_NE(bad.exit_code, 61);
  EXPECT_EQ(counted(bad), static_cast<float>(kPoints));
  // The first point write-out (after the three header writes) meets a full disk: had every
  // record been written when asked, that would have ended the run before the bad line.
  const Outcome full = run(
      variant, [](FaultFileSystem& f) { f.fail(FsCall::WriteAt, ENOSPC, 4); }, nullptr, bad_line);
  EXPECT_EQ(full.exit_code, 61) << full.output;
  EXPECT_EQ(counted(full), 0.0f);
  expect_counts_what_is_stored(variant, full, bad);
}

// Standard input one line per read, and at every read what the index header on disk counts
// then, after the prompt written last: what a run killed while the operator thinks leaves.
class WatchedInput final : public TerminalIo {
 public:
  explicit WatchedInput(std::string input, std::string index_name)
      : input_(std::move(input)), index_name_(std::move(index_name)) {}

  struct Wait {
    std::string prompt;
    float counted;  // -1 before the header exists
  };
  const std::vector<Wait>& waits() const noexcept { return waits_; }

  bool input_is_terminal() override { return false; }
  bool output_is_terminal() override { return false; }
  std::size_t read_input(char* buffer, std::size_t n, bool& interrupted) override {
    interrupted = false;
    std::string index;
    if (std::FILE* file = std::fopen(index_name_.c_str(), "rb")) {
      char header[4];
      if (std::fread(header, 1, 4, file) == 4) index.assign(header, 4);
      std::fclose(file);
    }
    const float counted =
        index.size() == 4
            ? decode_real4(real4_at(reinterpret_cast<const std::uint8_t*>(index.data())))
            : -1.0f;
    waits_.push_back({output_.substr(output_.rfind('\n') + 1), counted});
    const std::size_t line_end = input_.find('\n', pos_);
    const std::size_t end = line_end == std::string::npos ? input_.size() : line_end + 1;
    const std::size_t count = std::min(n, end - pos_);
    std::memcpy(buffer, input_.data() + pos_, count);
    pos_ += count;
    return count;
  }
  void write_output(std::string_view bytes) override { output_.append(bytes); }

 private:
  std::string input_;
  std::string index_name_;
  std::size_t pos_ = 0;
  std::string output_;
  std::vector<Wait> waits_;
};

// Every point converted is written out and counted before the program waits for the
// operator, however long the gathered ranges are.
TEST_F(BuilderRuns, ThePromptAfterAConversionFindsItsPointsCounted) {
  set_record_write_behind(256 * 1024);
  for (const Variant& variant : kVariants) {
    SCOPED_TRACE(variant.program);
    TempDir dir;
    dir.write("POINTS.TXT", point_file(variant));
    if (::chdir(dir.path().c_str()) != 0) throw std::runtime_error("chdir");
    WatchedInput io(dialogue(variant, "POINTS.TXT"), "DB.NDX");
    const std::unique_ptr<ConsoleFace> face = make_line_face(io);
    Console console(*face);
    FaultFileSystem files;
    Services services(console, files, io, variant.module);
    const EndStatus status = run_program(services, [&] { variant.body(services); });
    if (::chdir(old_dir_.c_str()) != 0) throw std::runtime_error("chdir");
    ASSERT_EQ(status.exit_code, 0);
    bool asked = false;
    for (const auto& wait : io.waits()) {
      if (wait.prompt != "ANOTHER FILE?(Y/N) ") continue;
      asked = true;
      EXPECT_EQ(wait.counted, static_cast<float>(kPoints));
    }
    EXPECT_TRUE(asked);
  }
}

// Starts a built program in `directory` with standard input from the file `input` there and
// standard output into a pipe (returned in `output`), under a file size limit.
pid_t start_program(const std::string& directory, const std::string& program,
                    const std::vector<std::string>& arguments, const std::string& input,
                    int& output, rlim_t limit = RLIM_INFINITY) {
  const ProgramCommand command(bin_dir() + "/" + program, arguments);
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (::chdir(directory.c_str()) != 0 || !std::freopen(input.c_str(), "r", stdin) ||
        ::dup2(out[1], 1) < 0) {
      _exit(127);
    }
    ::close(out[0]);
    ::close(out[1]);
    const rlimit size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(127);
    command.exec();
    _exit(127);
  }
  ::close(out[1]);
  output = out[0];
  return pid;
}

// Everything a program wrote to the pipe, and its exit status (-1 after a signal).
int finish_program(pid_t pid, int output, std::string& text) {
  char buffer[4096];
  for (ssize_t got; (got = ::read(output, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(output);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The real program under a file size limit: the writes beyond it fail with EFBIG. The
// transcript goes through a pipe: a file for it would be under the limit too.
Outcome run_limited(const Variant& variant, rlim_t limit) {
  TempDir dir;
  dir.write("POINTS.TXT", point_file(variant));
  dir.write("DIALOGUE", dialogue(variant, "POINTS.TXT"));
  int output = -1;
  const pid_t pid = start_program(dir.path(), variant.program, {}, "DIALOGUE", output, limit);
  Outcome outcome;
  outcome.exit_code = finish_program(pid, output, outcome.output);
  outcome.index = dir.read("DB.NDX");
  outcome.coordinates = dir.read("DB.LSF");
  return outcome;
}

TEST_P(WriteFaultSweep, FileSizeLimitAtEveryRecordBoundaryKeepsTheHeaderTrue) {
  const Variant& variant = kVariants[GetParam()];
  const Outcome clean = run_limited(variant, RLIM_INFINITY);
  ASSERT_EQ(clean.exit_code, 0) << clean.output;
  const std::size_t largest = std::max(clean.index.size(), clean.coordinates.size());
  for (std::size_t limit = 0; limit <= largest; ++limit) {
    if (limit % 20 != 0 && limit % variant.record_length != 0 && limit % 20 != 10) continue;
    SCOPED_TRACE("limit " + std::to_string(limit));
    const Outcome outcome = run_limited(variant, limit);
    if (limit >= largest) {
      EXPECT_EQ(outcome.exit_code, 0);
      EXPECT_EQ(outcome.index, clean.index);
      EXPECT_EQ(outcome.coordinates, clean.coordinates);
      continue;
    }
    EXPECT_EQ(outcome.exit_code, 61) << outcome.output;
    EXPECT_NE(outcome.output.find("\nDisk full in line "), std::string::npos);
    expect_counts_what_is_stored(variant, outcome, clean);
  }
}

// A file size limit inside the last records of the point file, which wait in the gathered
// ranges when the file ends: their failure is reported before the next question is asked,
// in line mode and on the full screen.
TEST_P(WriteFaultSweep, DiskFullInTheLastRecordsIsReportedBeforeTheNextQuestion) {
  const Variant& variant = kVariants[GetParam()];
  const Outcome clean = run_limited(variant, RLIM_INFINITY);
  ASSERT_EQ(clean.exit_code, 0) << clean.output;
  // Inside the last index record but one, which the larger file, the index, holds last.
  const std::size_t limit = clean.index.size() - 30;

  const Outcome piped = run_limited(variant, limit);
  EXPECT_EQ(piped.exit_code, 61) << piped.output;
  EXPECT_NE(piped.output.find("\nDisk full in line "), std::string::npos) << piped.output;
  EXPECT_EQ(piped.output.find("ANOTHER FILE?(Y/N) "), std::string::npos) << piped.output;

  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  dir.write("POINTS.TXT", point_file(variant));
  const std::string size = std::to_string(limit);
  TmuxSession session(dir, variant.program, "tmux-256color", 80, 25,
                      "prlimit --fsize=" + size + ":" + size);
  ASSERT_TRUE(session.started);
  // Everything the program writes to the terminal, whatever the screen shows later.
  ASSERT_TRUE(session.command("pipe-pane", "-o 'cat >> " + dir.file("terminal.log") + "'"));
  for (const std::string reply : {"DB", "SWEEP", "1", variant.corner.c_str(), "POINTS.TXT"}) {
    session.enter(reply);
  }
  ASSERT_TRUE(session.shows("ENTER CODE FOR POINTS: "));
  session.enter("7");
  ASSERT_TRUE(session.shows("Disk full in line "));
  ASSERT_TRUE(session.shows("Hit any key to return to system"));
  session.type("x");
  EXPECT_EQ(session.status(), "61\n");
  EXPECT_EQ(dir.read("terminal.log").find("ANOTHER FILE?(Y/N)"), std::string::npos);
}

// Killed at a random moment of a long conversion, after its first checkpoint: the data base
// left behind is consistent and counts the points of its last checkpoint.
TEST_P(WriteFaultSweep, KillDuringALongConversionLeavesAConsistentDataBase) {
  const Variant& variant = kVariants[GetParam()];
  TempDir dir;
  {
    std::string text;
    for (int k = 1; k <= 2000000; ++k) {
      text += variant.line(k % 100000 + 1);
      text += "\r\n";
    }
    dir.write("POINTS.TXT", text);
  }
  dir.write("DIALOGUE", dialogue(variant, "POINTS.TXT"));
  int output = -1;
  const pid_t pid = start_program(dir.path(), variant.program, {}, "DIALOGUE", output);
  // Until the header counts points: the first checkpoint is written.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    std::string index;
    try {
      index = dir.read("DB.NDX");
    } catch (const std::runtime_error&) {
    }
    if (index.size() >= 20 && index[3] != 0) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no checkpoint was written";
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::mt19937 random(std::random_device{}());
  std::this_thread::sleep_for(
      std::chrono::microseconds(std::uniform_int_distribution<int>(0, 100000)(random)));
  ::kill(pid, SIGKILL);
  std::string transcript;
  finish_program(pid, output, transcript);

  dir.write("NOTHING", "");
  int check_output = -1;
  const pid_t check =
      start_program(dir.path(), "mapdbdump", {"--check", "DB"}, "NOTHING", check_output);
  std::string report;
  EXPECT_EQ(finish_program(check, check_output, report), 0) << report;
  EXPECT_NE(report.find("DB: consistent\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("point count 0,"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Builders, WriteFaultSweep, ::testing::Values(0, 1), [](const auto& info) {
  return std::string(kVariants[info.param].program);
});

}  // namespace
}  // namespace mapdb
