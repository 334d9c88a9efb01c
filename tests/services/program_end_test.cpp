/*
 * Checks how run_program turns the way a body finishes into an exit status, a last message and a
 * restored screen. A test builds a Program, passes a lambda that returns, raises an error or
 * throws ProgramStop, then compares the returned status with what the string streams and the
 * scripted face recorded. The terminal flag given to Program decides whether a key wait may be
 * shown. A pending stop signal outlives a Program, so the test that notes one clears it before and
 * after.
 */
#include "services/program_end.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <regex>

#include "services/errors/stop_signals.h"
#include "services/files/file_system.h"
#include "tests/support/scripted_face.h"

namespace mapdb {
namespace {

using testing::ScriptedFace;
using testing::StringTerminalIo;

// A program's services over a scripted face, with standard streams on strings.
struct Program {
  explicit Program(bool at_terminal) : io("", at_terminal), console(face) {
    face.set_terminal(&io);
  }
  ScriptedFace face;
  StringTerminalIo io;
  Console console;
  // Declared last because members are built in declaration order and this one takes console and
  // io. The module name is padded to eight characters, which is why the report below has two
  // blanks before "at address".
  Services services{console, posix_file_system(), io, "XYMAPDB "};
};

TEST(ProgramEnd, NormalEndIsQuietAndZero) {
  Program program(true);
  EndStatus status = run_program(program.services, [] {});
  EXPECT_EQ(status.exit_code, 0);
  EXPECT_EQ(status.signal, 0);
  EXPECT_EQ(program.io.output(), "");
  EXPECT_TRUE(program.face.restored());
}

TEST(ProgramEnd, UntrappedErrorReportAndItsExitCode) {
  Program program(false);
  EndStatus status = run_program(program.services, [] { raise_runtime_error(53); });
  EXPECT_EQ(status.exit_code, 53);
  EXPECT_TRUE(
      std::regex_match(program.io.output(),
                       std::regex("\nFile not found in line [0-9]+ of module XYMAPDB  at address "
                                  "[0-9A-F]{4}:[0-9A-F]{4}\n")))
      << program.io.output();
}

TEST(ProgramEnd, KeyWaitOnlyWhenBothStreamsAreTheTerminal) {
  Program at_terminal(true);
  run_program(at_terminal.services, [] { raise_runtime_error(62); });
  const std::string& shown = at_terminal.io.output();
  ASSERT_NE(shown.find("Input past end of file in line "), std::string::npos);
  // The closing line is 31 characters plus a line end on each side, so the last 33 characters must
  // be exactly this prompt.
  EXPECT_EQ(shown.substr(shown.size() - 33), "\nHit any key to return to system\n");

  Program redirected(false);
  run_program(redirected.services, [] { raise_runtime_error(62); });
  EXPECT_EQ(redirected.io.output().find("Hit any key"), std::string::npos);
}

TEST(ProgramEnd, BreakAndStopSignalsEndWithTheirSignal) {
  struct Case {
    int signal;
    // The key wait belongs to the break alone: even at a terminal, the other stop signals must end
    // without waiting for a key.
    bool key_wait;
  } cases[] = {
      {SIGINT, true},
      {SIGTERM, false},
#ifdef SIGHUP
      {SIGHUP, false},
#endif
  };
  for (const Case& c : cases) {
    Program program(true);
    EndStatus status = run_program(program.services, [&] { throw ProgramStop{c.signal}; });
    EXPECT_EQ(status.signal, c.signal);
    // The shell convention for a death by signal: SIGINT is 2, so the code is 130; SIGTERM is 15,
    // so it is 143.
    EXPECT_EQ(status.exit_code, 128 + c.signal);
    EXPECT_EQ(program.io.output().find("Hit any key") != std::string::npos, c.key_wait);
    EXPECT_TRUE(program.face.restored());
  }
}

// A file whose close (its flush to stable storage) is where a stop signal arrives.
class SignalledOnClose : public Channel {
 public:
  explicit SignalledOnClose(int signal) : signal_(signal) {}
  // Returns normally after noting the signal, so the run has to look for a pending stop once the
  // channels are closed.
  void close() override { note_stop_signal(signal_); }
  void close_quietly() noexcept override {}

 private:
  int signal_;
};

TEST(ProgramEnd, AStopSignalDuringTheLastFlushEndsWithTheSignal) {
  for (const int signal : kStopSignals) {
    clear_pending_stop();
    Program program(false);
    EndStatus status = run_program(program.services, [&] {
      // The body returns normally and leaves channel 2 open; closing it is up to run_program, and
      // that close brings the signal.
      program.services.channels.attach(2, std::make_unique<SignalledOnClose>(signal));
    });
    EXPECT_EQ(status.signal, signal);
    EXPECT_EQ(status.exit_code, 128 + signal);
    EXPECT_FALSE(program.services.channels.is_open(2));
    EXPECT_TRUE(program.face.restored());
  }
  clear_pending_stop();
}

TEST(ProgramEnd, ABreakAtTheTerminalLeavesItsRowInSight) {
  // A break from a conversion (or a signal) writes "*Break*" at the cursor; one from line
  // entry has written it already.
  for (const bool shown : {false, true}) {
    Program program(true);
    program.console.print_text("ENTER CODE FOR POINTS: 7", PrintEnd::EndLine);
    if (shown) program.console.write_text("*Break*");
    run_program(program.services, [&] { throw ProgramStop{SIGINT, shown}; });
    EXPECT_EQ(program.console.screen().cell(2, 1).ch, '*');
    // "*Break*" fills columns 1 to 7 of row 2, so a second copy written at the cursor would begin
    // in column 8.
    EXPECT_EQ(program.console.screen().cell(2, 8).ch, ' ') << "written twice";
    EXPECT_EQ(program.face.rows_after_restore(), std::vector<int>{2});
  }
  // An error after a line end shows the last row that holds something.
  Program failed(true);
  failed.console.print_text("ENTER INPUT FILENAME: NONE", PrintEnd::EndLine);
  run_program(failed.services, [] { raise_runtime_error(53); });
  EXPECT_EQ(failed.face.rows_after_restore(), std::vector<int>{1});
  // Redirected, a stop writes nothing more.
  Program redirected(false);
  run_program(redirected.services, [] { throw ProgramStop{SIGINT}; });
  EXPECT_EQ(redirected.console.screen().cell(1, 1).ch, ' ');
  EXPECT_TRUE(redirected.face.rows_after_restore().empty());
}

TEST(ProgramEnd, OutOfMemoryIsError7) {
  Program program(false);
  EndStatus status = run_program(program.services, [] { throw std::bad_alloc(); });
  EXPECT_EQ(status.exit_code, 7);
  EXPECT_NE(program.io.output().find("\nOut of memory in line "), std::string::npos);
}

// A place is passed in, yet the report for a Startup error must leave out the line, module and
// address.
TEST(ProgramEnd, StartupFailuresCarryNoPlace) {
  RuntimeError failure(255, SourcePlace::current(), ErrorKind::Startup,
                       "Error during run-time initialization");
  EXPECT_EQ(untrapped_error_report(failure, "GEOMAPDB"),
            "\nError during run-time initialization\n");
}

}  // namespace
}  // namespace mapdb
