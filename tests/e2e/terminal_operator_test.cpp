// What an operator meets at a real terminal, under the terminal types in common use: the
// editing keys in every form they arrive in, terminals smaller than the screen, a break that
// stays in sight, Ctrl-C during a long conversion, and a terminal the full screen cannot drive.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/tmux_session.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;
using Clock = std::chrono::steady_clock;

const std::vector<std::string> kTerminalTypes = {"screen", "linux", "vt100", "xterm-256color"};

// A point file for xymapdb of `count` copies of one line, long enough to take a while.
std::string planar_points(int count) {
  const std::string line = "7,1.5,-2.25\r\n";
  std::string points;
  points.reserve(line.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) points += line;
  return points;
}

struct Reply {
  std::string prompt;
  std::string text;
};

// xymapdb's prompts up to the point file, each with its reply: a reply is typed only once its
// prompt shows.
std::vector<Reply> xy_replies(const std::string& point_file) {
  return {{"ENTER MAP DATA BASE NAME: ", "XY"},
          {"ENTER TITLE OF MAP: ", "PLAN"},
          {"ENTER OPTION: ", "1"},
          {"ENTER UPPER RIGHT CORNER (X,Y): ", "100,50"},
          {"ENTER INPUT FILENAME: ", point_file}};
}

TEST(TerminalOperator, EditingKeysMoveAndEditUnderEveryTerminalType) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  for (const std::string& term : kTerminalTypes) {
    TempDir dir;
    TmuxSession session(dir, "geomapdb", term);
    ASSERT_TRUE(session.started);
    ASSERT_TRUE(session.shows("ENTER MAP DATA BASE NAME: ")) << term;
    session.type("ABC DEF GHI");
    session.keys("C-Left C-Left C-Right");  // to GHI
    session.type("x");                      // overwrites G
    session.keys("Home DC End Left Left C-End Home IC");
    session.type("Z");  // inserted
    // A sequence no key table knows, Alt+key, a function key: the entry stays as it is.
    session.type("\x1b[1;5Z");
    session.keys("M-x F1 F12 Up PageDown");
    session.keys("End BSpace");
    // Left with a 40 ms gap inside it, as over a slow link: still Left (onto the blank left
    // behind by Backspace, which Q overwrites).
    session.type("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    session.type("[D");
    session.type("Q");
    EXPECT_TRUE(eventually([&] {
      return session.cursor_row() == "ENTER MAP DATA BASE NAME: ZBC DEFQ";
    })) << term
        << ": " << session.cursor_row();
  }
}

TEST(TerminalOperator, EveryPromptAndReplyIsVisibleOnSmallTerminals) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  struct Size {
    int columns;
    int rows;
  };
  for (const Size size : {Size{80, 24}, Size{80, 20}, Size{60, 25}}) {
    TempDir dir;
    TmuxSession session(dir, "geomapdb", "xterm-256color", size.columns, size.rows);
    ASSERT_TRUE(session.started);
    ASSERT_TRUE(session.shows("ENTER MAP DATA BASE NAME:")) << size.columns << "x" << size.rows;
    session.enter("MYDB");
    ASSERT_TRUE(session.shows("ENTER TITLE OF MAP: "));
    session.enter("T");
    ASSERT_TRUE(session.shows("ENTER TYPE: "));
    session.enter("7");
    EXPECT_TRUE(session.shows("INVALID TYPE OF MAP - HIT ANY KEY TO CONTINUE")) << size.rows;
    session.type("x");
    session.type("12");
    EXPECT_TRUE(eventually([&] { return session.cursor_row() == "ENTER TYPE: 12"; }))
        << size.columns << "x" << size.rows << ": " << session.cursor_row();
  }
}

TEST(TerminalOperator, ABreakStaysInSightAfterTheProgramEnded) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  for (const std::string& term : kTerminalTypes) {
    TempDir dir;
    TmuxSession session(dir, "geomapdb", term);
    ASSERT_TRUE(session.started);
    ASSERT_TRUE(session.shows("ENTER MAP DATA BASE NAME: ")) << term;
    session.type("ab");
    session.keys("C-c");
    ASSERT_TRUE(session.shows("Hit any key to return to system")) << term;
    EXPECT_TRUE(session.shows("ENTER MAP DATA BASE NAME: ab*Break*")) << term;
    session.type("x");  // pressed as soon as the message shows: it is the key
    EXPECT_EQ(session.status(), "130\n") << term;
  }
}

TEST(TerminalOperator, CtrlCDuringAConversionEndsItAtOnceWithEveryPointKept) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  constexpr int kPoints = 3000000;
  TempDir dir;
  dir.write("big.txt", planar_points(kPoints));
  for (const std::string& term : {std::string("screen"), std::string("xterm-256color")}) {
    std::filesystem::remove(dir.file("XY.NDX"));
    std::filesystem::remove(dir.file("XY.LSF"));
    TmuxSession session(dir, "xymapdb", term);
    ASSERT_TRUE(session.started);
    for (const Reply& reply : xy_replies("big.txt")) {
      ASSERT_TRUE(session.shows(reply.prompt)) << term;
      session.enter(reply.text);
    }
    ASSERT_TRUE(session.shows("ENTER CODE FOR POINTS: ")) << term;
    session.enter("3");
    // Ctrl-C once the first points are on disk: the conversion is under way, and far from done.
    const Clock::time_point entered = Clock::now();
    while (!std::filesystem::exists(dir.file("XY.NDX")) ||
           std::filesystem::file_size(dir.file("XY.NDX")) <= 20) {
      ASSERT_LT(Clock::now() - entered, std::chrono::seconds(10)) << term;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const Clock::time_point pressed = Clock::now();
    session.keys("C-c");
    ASSERT_TRUE(session.shows("Hit any key to return to system")) << term;
    EXPECT_LT(Clock::now() - pressed, std::chrono::seconds(1)) << term;
    EXPECT_TRUE(session.shows("*Break*")) << term;
    session.type("x");
    EXPECT_EQ(session.status(), "130\n") << term;

    // The header counts exactly the points written, fewer than the file holds.
    const ArgumentsRun checked = run_with_arguments(dir.path(), "mapdbdump", {"--check", "XY"});
    const std::string& check = checked.out;
    EXPECT_EQ(checked.exit_code, 0) << check;
    const std::size_t at = check.find("point count ");
    ASSERT_NE(at, std::string::npos) << check;
    const long count = std::stol(check.substr(at + 12));
    EXPECT_GT(count, 0) << term;
    EXPECT_LT(count, kPoints) << term;
    EXPECT_EQ(dir.read("XY.NDX").size(), static_cast<std::size_t>(20 * (count + 1))) << term;
  }
}

TEST(TerminalOperator, KeysTypedDuringAConversionAnswerTheNextPrompt) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  dir.write("pts.txt", planar_points(200000));
  TmuxSession session(dir, "xymapdb", "xterm-256color");
  ASSERT_TRUE(session.started);
  for (const Reply& reply : xy_replies("pts.txt")) {
    ASSERT_TRUE(session.shows(reply.prompt));
    session.enter(reply.text);
  }
  ASSERT_TRUE(session.shows("ENTER CODE FOR POINTS: "));
  session.enter("3");
  session.enter("N");  // typed while the points are converted
  EXPECT_EQ(session.status(), "0\n");
  EXPECT_EQ(dir.read("XY.NDX").size(), 20u * 200001u);
}

TEST(TerminalOperator, ATerminalWithoutAFullScreenRunsInLineMode) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  for (const std::string& term : {std::string("dumb"), std::string("no-such-terminal")}) {
    TempDir dir;
    TmuxSession session(dir, "geomapdb", term);
    ASSERT_TRUE(session.started);
    ASSERT_TRUE(session.shows("ENTER MAP DATA BASE NAME: ")) << term;
    session.type("AB");
    session.keys("Left");
    session.type("C");
    session.keys("Enter");
    ASSERT_TRUE(session.shows("ENTER TITLE OF MAP: ")) << term;
    // The reply shows once, on the prompt's row, and the name holds no escape sequence (the
    // data base is named ABC).
    EXPECT_EQ(text_at(session.pane, 2, 1, 20), "ENTER TITLE OF MAP: ") << term;
    session.type("TI");
    session.keys("C-c");
    EXPECT_TRUE(session.shows("ENTER TITLE OF MAP: TI*Break*")) << term;
    EXPECT_TRUE(session.shows("Hit any key to return to system")) << term;
    EXPECT_TRUE(std::filesystem::exists(dir.file("ABC.NDX"))) << term;
  }
}

}  // namespace
}  // namespace mapdb
