// What an operator meets at a real terminal, under the terminal types in common use: the
// editing keys in every form they arrive in, terminals smaller than the screen, a break that
// stays in sight, Ctrl-C during a long conversion, and a terminal the full screen cannot drive.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_fifo_feed.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/tmux_session.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

const std::vector<std::string> kTerminalTypes = {"screen", "linux", "vt100", "xterm-256color"};

// The lines of a point file for xymapdb: `count` copies of one line.
std::string planar_points(int count) {
  const std::string line = "7,1.5,-2.25\r\n";
  std::string points;
  points.reserve(line.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) points += line;
  return points;
}

// More point lines (of 13 bytes) than a FIFO and the program's read block of the point file
// hold together: once they are all written, the program is reading its points.
constexpr int kPointsPastTheBuffers = 25000;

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
    // Left in its plain form, sent whole (a sequence split across reads is the key decoder's
    // own test, with its times given): onto the blank left behind by Backspace, which Q
    // overwrites.
    session.keys("End BSpace");
    session.type("\x1b[DQ");
    EXPECT_TRUE(eventually([&] {
      return session.cursor_row() == "ENTER MAP DATA BASE NAME: ZBC DEFQ";
    })) << term
        << ": " << session.cursor_row();
    // Esc alone, once nothing follows it: the entry is erased. The next keys wait for that,
    // since a key right behind it would make the two one Alt+key.
    session.keys("Escape");
    EXPECT_TRUE(eventually([&] { return session.cursor_row() == "ENTER MAP DATA BASE NAME:"; }))
        << term << ": " << session.cursor_row();
    session.type("OK");
    EXPECT_TRUE(eventually([&] { return session.cursor_row() == "ENTER MAP DATA BASE NAME: OK"; }))
        << term << ": " << session.cursor_row();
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

// On a terminal narrower than a prompt the cursor's row shows as much of the prompt as fits
// with the cursor, so each corner prompt says which corner it asks for, and the rows above
// show from their start, so "Redo from start" is read whole.
TEST(TerminalOperator, NarrowTerminalsShowWhatEachPromptAsksFor) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  struct Size {
    int columns;
    int rows;
  };
  for (const Size size : {Size{30, 12}, Size{20, 5}}) {
    const std::string at = std::to_string(size.columns) + "x" + std::to_string(size.rows);
    // The cursor's row with the cursor after the prompt: in its last column when need be.
    const auto shown = [&](const std::string& prompt) {
      const std::size_t room = static_cast<std::size_t>(size.columns) - 1;
      std::string tail = prompt.size() > room ? prompt.substr(prompt.size() - room) : prompt;
      return tail.erase(tail.find_last_not_of(' ') + 1);
    };
    TempDir dir;
    TmuxSession session(dir, "xymapdb", "xterm-256color", size.columns, size.rows);
    ASSERT_TRUE(session.started);
    const auto answer = [&](const std::string& prompt, const std::string& reply) {
      EXPECT_TRUE(eventually([&] { return session.cursor_row() == shown(prompt); }))
          << at << " " << prompt << ": " << session.cursor_row();
      session.enter(reply);
    };
    answer("ENTER MAP DATA BASE NAME: ", "XY");
    answer("ENTER TITLE OF MAP: ", "PLAN");
    answer("ENTER OPTION: ", "3");
    for (const std::string corner : {"UPPER LEFT CORNER (X,Y):  ", "LOWER LEFT CORNER (X,Y):  ",
                                     "LOWER RIGHT CORNER (X,Y): ", "UPPER RIGHT CORNER (X,Y): "}) {
      // At 30 columns the row shows "R UPPER LEFT CORNER (X,Y):" and so on.
      answer("ENTER " + corner, "1");  // one number for two: asked again
      EXPECT_TRUE(session.shows("Redo from start")) << at;
      answer("ENTER " + corner, "10,20");
    }
    answer("ENTER INPUT FILENAME: ", "");  // no point file named: error 52
    ASSERT_TRUE(session.shows("Hit any key")) << at;
    session.type("x");
    EXPECT_EQ(session.status(), "52\n") << at;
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

TEST(TerminalOperator, CtrlCDuringAConversionEndsItWithEveryPointKept) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  for (const std::string& term : {std::string("screen"), std::string("xterm-256color")}) {
    TempDir dir;
    // A point file that never ends: only the break can end the conversion.
    FifoFeed points(dir.file("pts.fifo"));
    TmuxSession session(dir, "xymapdb", term);
    ASSERT_TRUE(session.started);
    for (const Reply& reply : xy_replies("pts.fifo")) {
      ASSERT_TRUE(session.shows(reply.prompt)) << term;
      session.enter(reply.text);
    }
    ASSERT_TRUE(points.open()) << term;
    ASSERT_TRUE(session.shows("ENTER CODE FOR POINTS: ")) << term;
    session.enter("3");
    // Ctrl-C once the program has taken in more points than the FIFO and its read block hold:
    // the conversion is under way.
    ASSERT_TRUE(points.write(planar_points(kPointsPastTheBuffers))) << term;
    points.write_until_closed(planar_points(1000));
    session.keys("C-c");
    ASSERT_TRUE(session.shows("Hit any key to return to system")) << term;
    EXPECT_TRUE(session.shows("*Break*")) << term;
    session.type("x");
    EXPECT_EQ(session.status(), "130\n") << term;
    points.close();

    // The header counts exactly the points written.
    const ArgumentsRun checked = run_with_arguments(dir.path(), "mapdbdump", {"--check", "XY"});
    const std::string& check = checked.out;
    EXPECT_EQ(checked.exit_code, 0) << check;
    const std::size_t at = check.find("point count ");
    ASSERT_NE(at, std::string::npos) << check;
    const long count = std::stol(check.substr(at + 12));
    EXPECT_GT(count, 0) << term;
    EXPECT_EQ(dir.read("XY.NDX").size(), static_cast<std::size_t>(20 * (count + 1))) << term;
  }
}

TEST(TerminalOperator, KeysTypedDuringAConversionAnswerTheNextPrompt) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  FifoFeed points(dir.file("pts.fifo"));
  TmuxSession session(dir, "xymapdb", "xterm-256color");
  ASSERT_TRUE(session.started);
  for (const Reply& reply : xy_replies("pts.fifo")) {
    ASSERT_TRUE(session.shows(reply.prompt));
    session.enter(reply.text);
  }
  ASSERT_TRUE(points.open());
  ASSERT_TRUE(session.shows("ENTER CODE FOR POINTS: "));
  session.enter("3");
  ASSERT_TRUE(points.write(planar_points(kPointsPastTheBuffers)));
  session.enter("N");  // typed while the conversion waits for more points
  ASSERT_TRUE(points.write(planar_points(1000)));
  points.close();
  EXPECT_EQ(session.status(), "0\n");
  EXPECT_EQ(dir.read("XY.NDX").size(), 20u * (kPointsPastTheBuffers + 1000u + 1u));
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
