// The terminal as it changes under a running program, and the keys at its edges: resizing and
// split panes, a narrow view that follows the cursor both ways, file names beyond ASCII, Ctrl-Z
// and fg, a terminal without a full screen, and the last key wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/support/tmux_fifo_feed.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/tmux_session.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

const std::string kPoint = "0000134 52 30.000N118 07 30.000W\r\n";
const std::string kSizeNote = "This program needs a terminal of 80 x 25";

// The screen at the type prompt with "12" typed (rows 1..11; the rest are blank).
const std::vector<std::string> kTypePromptRows = {
    "ENTER MAP DATA BASE NAME: MYDB",
    "ENTER TITLE OF MAP: T",
    "TYPES OF MAPS",
    "",
    " 1 -  7 1/2 MINUTE",
    " 2 -  15 MINUTE",
    " 3 -  30 MIN LAT x 1 DEG LONG",
    " 4 -  1 DEG LAT x 2 DEG LONG",
    " 5 -  OTHER",
    "",
    "ENTER TYPE: 12",
};

// A line-mode run under the locale the terminal tests use.
ProgramResult run_in_utf8_locale(const std::string& directory, const std::string& program,
                                 const std::string& input) {
  const char* was = std::getenv("LC_ALL");
  const std::string before = was != nullptr ? was : "";
  setenv("LC_ALL", "C.UTF-8", 1);
  ProgramResult result = run_in(directory, program, input);
  if (was != nullptr) {
    setenv("LC_ALL", before.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  return result;
}

// geomapdb at the type prompt.
void go_to_type_prompt(TmuxSession& session) {
  ASSERT_TRUE(session.shows("ENTER MAP DATA BASE NAME: "));
  session.enter("MYDB");
  ASSERT_TRUE(session.shows("ENTER TITLE OF MAP: "));
  session.enter("T");
  ASSERT_TRUE(session.shows("ENTER TYPE: "));
}

// What a view of the 25 x 80 screen shows: `rows` x `columns` cells from model row `top`, the
// cursor's row from column `left` and every other row from its start, the size note on its last
// row where asked.
struct View {
  const char* change;  // a tmux command on the window, or "" for none
  int columns;
  int rows;
  int top;
  int left;
  bool note;
};

std::vector<std::string> view_of(std::vector<std::string> model, int cursor_row, const View& view) {
  model.resize(25);
  std::vector<std::string> shown;
  for (int row = 0; row < view.rows; ++row) {
    const std::string& text = model[static_cast<std::size_t>(view.top - 1 + row)];
    const int left = view.top + row == cursor_row ? view.left : 1;
    shown.push_back(text.size() < static_cast<std::size_t>(left)
                        ? ""
                        : text.substr(static_cast<std::size_t>(left - 1),
                                      static_cast<std::size_t>(view.columns)));
  }
  if (view.note) shown.back() = kSizeNote.substr(0, static_cast<std::size_t>(view.columns));
  return shown;
}

void expect_views(TmuxSession& session, const std::vector<std::string>& model, int cursor_row,
                  const std::vector<View>& views) {
  for (const View& view : views) {
    const std::string change = view.change;
    if (change.empty()) {
      session.resize(view.columns, view.rows);
    } else {
      ASSERT_TRUE(session.tmux.run(change)) << change;
    }
    EXPECT_TRUE(session.shows_rows(view_of(model, cursor_row, view)))
        << view.columns << "x" << view.rows << " " << change << "\n"
        << [&] {
             std::string shown;
             for (const std::string& row : row_texts(session.pane)) shown += row + "|\n";
             return shown;
           }();
  }
}

TEST(TerminalChanges, EveryResizeRepaintsTheWholeViewFromTheScreen) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  TmuxSession session(dir, "geomapdb");
  ASSERT_TRUE(session.started);
  go_to_type_prompt(session);
  session.type("12");
  ASSERT_TRUE(session.shows(11, 1, "ENTER TYPE: 12"));
  expect_views(session, kTypePromptRows, 11,
               {
                   {"", 80, 10, 2, 1, false},  // the cursor's row stays in sight
                   {"", 80, 25, 1, 1, false},
                   {"", 40, 25, 1, 1, true},
                   {"", 80, 12, 1, 1, true},
                   {"", 80, 25, 1, 1, false},
                   {"split-window -v -t run:0.0 'sleep 60'", 80, 12, 1, 1, true},
                   {"kill-pane -t run:0.1", 80, 25, 1, 1, false},
               });

  // The message on row 25 (12 is no type), with the cursor behind it.
  session.keys("Enter");
  std::vector<std::string> message = kTypePromptRows;
  message.resize(25);
  message[24] = "INVALID TYPE OF MAP - HIT ANY KEY TO CONTINUE";
  ASSERT_TRUE(session.shows(25, 1, message[24]));
  expect_views(session, message, 25,
               {
                   {"", 80, 10, 16, 1, false},
                   {"", 80, 25, 1, 1, false},
                   {"", 40, 25, 1, 7, false},  // the message's row moved, no other
                   {"", 80, 25, 1, 1, false},
               });
}

// Two resizes that end at the old size while the program waits on a slow point file (a FIFO
// that has no writer yet), not on a key: the next prompt shows the whole screen as it is.
TEST(TerminalChanges, AResizeDuringASlowFileIsNeverLost) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  FifoFeed points(dir.file("slow.fifo"));
  TmuxSession session(dir, "geomapdb");
  ASSERT_TRUE(session.started);
  go_to_type_prompt(session);
  session.enter("1");
  ASSERT_TRUE(session.shows("DD,MM,SS,C,DDD,MM,SS,C: "));
  session.enter("34,52,30,N,118,7,30,W");
  ASSERT_TRUE(session.shows("ENTER INPUT FILENAME: "));
  session.type("slow.fifo");
  ASSERT_TRUE(session.shows("ENTER INPUT FILENAME: slow.fifo"));
  std::vector<std::string> expected = row_texts(session.pane);
  session.keys("Enter");
  ASSERT_TRUE(session.waits_in("wait_for_partner"));
  session.resize(40, 10);
  session.resize(80, 25);
  ASSERT_TRUE(points.write(kPoint));
  points.close();
  const auto file_row =
      std::find(expected.begin(), expected.end(), "ENTER INPUT FILENAME: slow.fifo");
  ASSERT_NE(file_row, expected.end());
  *(file_row + 1) = "ENTER CODE FOR POINTS:";
  EXPECT_TRUE(session.shows_rows(expected)) << [&] {
    std::string shown;
    for (const std::string& row : row_texts(session.pane)) shown += row + "|\n";
    return shown;
  }();
  session.enter("7");
  ASSERT_TRUE(session.shows("ANOTHER FILE?(Y/N) "));
  session.enter("N");
  EXPECT_EQ(session.status(), "0\n");
  EXPECT_EQ(dir.read("MYDB.NDX").size(), 40u);
}

TEST(TerminalChanges, ANarrowViewFollowsTheCursorBothWays) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  const std::string name = "points_of_the_northern_sheet_surveyed_in_spring.txt";
  dir.write(name, kPoint);
  TmuxSession session(dir, "geomapdb", "xterm-256color", 60, 25);
  ASSERT_TRUE(session.started);
  go_to_type_prompt(session);
  session.enter("1");
  ASSERT_TRUE(session.shows("DD,MM,SS,C,DDD,MM,SS,C: "));
  session.enter("34,52,30,N,118,7,30,W");
  ASSERT_TRUE(session.shows("ENTER INPUT FILENAME: "));
  session.type(name);
  // The reply runs past the view: the view follows it right, and back left with the cursor.
  struct Step {
    const char* keys;
    std::string cursor_row;
  };
  const std::string prompt = "ENTER INPUT FILENAME: ";
  const std::string line = prompt + name;
  const std::vector<Step> steps = {
      {"", line.substr(line.size() + 1 - 60)},
      {"Home", line.substr(0, 60)},
      {"End", line.substr(line.size() + 1 - 60)},
      {"Enter", "ENTER CODE FOR POINTS:"},
  };
  for (const Step& step : steps) {
    if (*step.keys != '\0') session.keys(step.keys);
    EXPECT_TRUE(eventually([&] { return session.cursor_row() == step.cursor_row; }))
        << step.keys << ": " << session.cursor_row();
  }
  session.enter("7");
  EXPECT_TRUE(eventually([&] { return session.cursor_row() == "ANOTHER FILE?(Y/N)"; }))
      << session.cursor_row();
  session.enter("N");
  EXPECT_EQ(session.status(), "0\n");
}

TEST(TerminalChanges, FileNamesBeyondAsciiAreTheOnesTheOperatorSees) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  // The same names on the full screen and in line mode (a terminal it cannot drive).
  for (const std::string term : {"xterm-256color", "dumb"}) {
    TempDir dir;
    dir.write("p\u00e9.txt", "7,1.5,-2.25\r\n");
    TmuxSession session(dir, "xymapdb", term);
    ASSERT_TRUE(session.started);
    ASSERT_TRUE(session.shows("ENTER MAP DATA BASE NAME: ")) << term;
    session.enter("B\u00e9");
    for (const auto& [prompt, reply] : std::vector<std::pair<std::string, std::string>>{
             {"ENTER TITLE OF MAP: ", "PLAN"},
             {"ENTER OPTION: ", "1"},
             {"ENTER UPPER RIGHT CORNER (X,Y): ", "100,50"}}) {
      ASSERT_TRUE(session.shows(prompt)) << term;
      session.enter(reply);
    }
    ASSERT_TRUE(session.shows("ENTER INPUT FILENAME: ")) << term;
    session.enter("p\u00e9.txt");
    ASSERT_TRUE(session.shows("ENTER CODE FOR POINTS: ")) << term;
    if (term != "dumb") {
      // A character the screen has no glyph for is refused with the bell and leaves nothing.
      EXPECT_EQ(session.tmux.run("display-message -p -t run '#{window_bell_flag}'"), "0\n");
      session.type("\u20ac\u4e2d3");
      EXPECT_TRUE(eventually([&] { return session.cursor_row() == "ENTER CODE FOR POINTS: 3"; }))
          << session.cursor_row();
      EXPECT_EQ(session.tmux.run("display-message -p -t run '#{window_bell_flag}'"), "1\n");
      session.keys("Enter");
    } else {
      session.enter("3");
    }
    ASSERT_TRUE(session.shows("ANOTHER FILE?(Y/N) ")) << term;
    session.enter("N");
    EXPECT_EQ(session.status(), "0\n") << term;
    EXPECT_EQ(dir.read("B\u00e9.NDX").size(), 40u) << term;
  }
}

TEST(TerminalChanges, CtrlZSuspendsAndFgRepaintsTheEntryWhereItWas) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  // On the full screen, and in line mode at a terminal it cannot drive.
  for (const std::string term : {"tmux-256color", "dumb"}) {
    TempDir dir;
    TmuxSession shell(dir, "");
    ASSERT_TRUE(shell.started);
    ASSERT_TRUE(shell.shows("$ "));
    shell.enter("TERM=" + term + " " + bin_dir() + "/geomapdb");
    ASSERT_TRUE(shell.shows("ENTER MAP DATA BASE NAME: ")) << term;
    shell.type("AB");
    // Pressed three times before the program stops: one stop, and one fg continues it.
    shell.keys("C-z C-z C-z");
    // The shell has the terminal again, and the program stands stopped.
    ASSERT_TRUE(shell.shows("Stopped")) << term;
    shell.enter("jobs -s > stopped");
    EXPECT_TRUE(eventually([&] {
      return std::filesystem::exists(dir.file("stopped")) &&
             dir.read("stopped").find("Stopped") != std::string::npos;
    })) << term;
    shell.enter("fg");
    // The prompt and the reply so far show again, and the reply goes on.
    EXPECT_TRUE(eventually([&] { return shell.cursor_row() == "ENTER MAP DATA BASE NAME: AB"; }))
        << term << ": " << shell.cursor_row();
    if (term != "dumb") {
      EXPECT_EQ(row_texts(shell.pane)[1], "") << "nothing of the shell's is left";
    }
    shell.type("C");
    shell.keys("Left");
    shell.type("D");
    shell.keys("Enter");
    ASSERT_TRUE(shell.shows("ENTER TITLE OF MAP: ")) << term;
    shell.keys("C-c");
    ASSERT_TRUE(shell.shows("Hit any key to return to system")) << term;
    shell.type("x");
    ASSERT_TRUE(eventually([&] { return shell.cursor_row() == "$"; })) << term;
    shell.enter("echo status $?");
    EXPECT_TRUE(shell.shows("status 130")) << term;
    EXPECT_TRUE(std::filesystem::exists(dir.file(term == "dumb" ? "ABCD.NDX" : "ABD.NDX"))) << term;
  }
}

TEST(TerminalChanges, ATerminalWithoutAFullScreenShowsTheReplyItKeeps) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  struct Case {
    std::vector<std::string> keys;  // tmux key names, or text to type where it starts with '='
    std::string name;               // the data base name, on the screen and on disk
    std::string locale = "C.UTF-8";
  };
  const std::vector<Case> cases = {
      {{"=AB", "Left", "=C"}, "ABC"},
      {{"=ABX", "BSpace", "=C"}, "ABC"},
      {{"=A", "F1", "Up", "=B\x1b[M !!C"}, "ABC"},  // a function key, an arrow, a mouse report
      {{"=XY", "C-u", "=ABC"}, "ABC"},
      // The application keypad's digits, and a mouse report in UTF-8 form.
      {{"=A\x1bOq\x1bOp",
        "=B\x1b[M \xc2\xa0\xc3\x80"
        "C"},
       "A10BC"},
      // Characters the full screen has no glyph for are refused here as well.
      {{"=A\u4e2d\u20ac", "BSpace", "=BC"}, "BC"},
      // Where a wide character can be typed, Backspace takes back both its columns.
      {{"=A\u4e2d", "BSpace", "=BC"}, "ABC", "C"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    TmuxSession session(dir, "geomapdb", "dumb", 80, 25, "", c.locale);
    ASSERT_TRUE(session.started);
    ASSERT_TRUE(session.shows("ENTER MAP DATA BASE NAME: "));
    for (const std::string& key : c.keys) {
      if (key[0] == '=') {
        session.type(key.substr(1));
      } else {
        session.keys(key);
      }
    }
    EXPECT_TRUE(eventually([&] {
      return session.cursor_row() == "ENTER MAP DATA BASE NAME: " + c.name;
    })) << c.keys[0]
        << ": " << session.cursor_row();
    session.keys("Enter");
    ASSERT_TRUE(session.shows("ENTER TITLE OF MAP: ")) << c.keys[0];
    EXPECT_EQ(row_texts(session.pane)[0], "ENTER MAP DATA BASE NAME: " + c.name) << c.keys[0];
    session.keys("C-c");
    ASSERT_TRUE(session.shows("Hit any key to return to system")) << c.keys[0];
    session.type("x");
    EXPECT_EQ(session.status(), "130\n") << c.keys[0];
    EXPECT_TRUE(std::filesystem::exists(dir.file(c.name + ".NDX"))) << c.keys[0];
  }
}

// Tab types blanks up to the next tab stop wherever a reply is typed, so a name with a Tab in
// it is refused for its blank, as on the full screen.
TEST(TerminalChanges, TabTypesBlanksWithAndWithoutTheFullScreen) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  for (const std::string term : {"xterm-256color", "dumb"}) {
    TempDir dir;
    TmuxSession session(dir, "geomapdb", term);
    ASSERT_TRUE(session.started);
    ASSERT_TRUE(session.shows("ENTER MAP DATA BASE NAME: ")) << term;
    session.type("A");
    session.keys("Tab");
    session.type("B");
    session.keys("Enter");
    EXPECT_TRUE(session.shows("ENTRY CONTAINS A BLANK. AN INVALID DOS FILENAME")) << term;
    EXPECT_TRUE(session.shows("ENTER MAP DATA BASE NAME: A       B")) << term;
    session.enter("AB");
    ASSERT_TRUE(session.shows("ENTER TITLE OF MAP: ")) << term;
    session.keys("C-c");
    ASSERT_TRUE(session.shows("Hit any key to return to system")) << term;
    session.type("x");
    EXPECT_EQ(session.status(), "130\n") << term;
    EXPECT_FALSE(std::filesystem::exists(dir.file("A\tB.NDX"))) << term;
    EXPECT_TRUE(std::filesystem::exists(dir.file("AB.NDX"))) << term;
  }
}

// The same title gives the same bytes on the full screen, at a terminal without one, and from
// a script: the screen's glyphs, and nothing for a character it has none for.
TEST(TerminalChanges, ATitleIsStoredAsTheScreenShowsItInEveryMode) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  const std::string stored = std::string("T\x82") + std::string(6, ' ');
  const std::vector<std::pair<std::string, std::string>> before_title = {
      {"ENTER MAP DATA BASE NAME: ", "XY"}};
  const std::vector<std::pair<std::string, std::string>> after_title = {
      {"ENTER OPTION: ", "1"},
      {"ENTER UPPER RIGHT CORNER (X,Y): ", "100,50"},
      {"ENTER INPUT FILENAME: ", "p\u00e9.txt"},
      {"ENTER CODE FOR POINTS: ", "3"},
      {"ANOTHER FILE?(Y/N) ", "N"}};
  for (const std::string title : {"T\u00e9", "T\u20ac\u4e2d\u00e9"}) {
    for (const std::string term : {"xterm-256color", "dumb"}) {
      TempDir dir;
      dir.write("p\u00e9.txt", "7,1.5,-2.25\r\n");
      TmuxSession session(dir, "xymapdb", term);
      ASSERT_TRUE(session.started);
      ASSERT_TRUE(session.shows("ENTER MAP DATA BASE NAME: ")) << term;
      session.enter("XY");
      ASSERT_TRUE(session.shows("ENTER TITLE OF MAP: ")) << term;
      session.enter(title);
      for (const auto& [prompt, reply] : after_title) {
        ASSERT_TRUE(session.shows(prompt)) << term << " " << prompt;
        session.enter(reply);
      }
      EXPECT_EQ(session.status(), "0\n") << term;
      EXPECT_EQ(dir.read("XY.LSF").substr(0, 8), stored) << term << " " << title;
    }
    TempDir dir;
    dir.write("p\u00e9.txt", "7,1.5,-2.25\r\n");
    std::string script = "XY\n" + title + "\n";
    for (const auto& [prompt, reply] : after_title) script += reply + "\n";
    const ProgramResult piped = run_in_utf8_locale(dir.path(), "xymapdb", script);
    EXPECT_EQ(piped.exit_code, 0) << piped.output;
    EXPECT_EQ(dir.read("XY.LSF").substr(0, 8), stored) << "line mode " << title;
    EXPECT_NE(piped.output.find("ENTER TITLE OF MAP: T\u00e9\n"), std::string::npos)
        << piped.output;
  }
}

// Keys that arrive as sequences and type characters, or nothing, under every terminal type:
// the application keypad's digits (which some descriptions name Home and End), and mouse
// reports in the plain and the UTF-8 form.
TEST(TerminalChanges, KeypadDigitsTypeDigitsAndMouseReportsNothing) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  for (const std::string term : {"xterm-256color", "vt100", "screen", "linux"}) {
    TempDir dir;
    TmuxSession session(dir, "geomapdb", term);
    ASSERT_TRUE(session.started);
    ASSERT_TRUE(session.shows("ENTER MAP DATA BASE NAME: ")) << term;
    session.type(
        "AB\x1b[M !!C\x1b[M \xc2\xa0\xc3\x80"
        "D\x1bOw\x1bOq\x1bOp\x1bOy\x1bOn");
    EXPECT_TRUE(eventually([&] {
      return session.cursor_row() == "ENTER MAP DATA BASE NAME: ABCD7109.";
    })) << term
        << ": " << session.cursor_row();
  }
}

}  // namespace
}  // namespace mapdb
