// Whole sessions of both programs on a real terminal emulator: the dialogue typed into tmux,
// the screen read back with its colours, and the data base written at the end.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/support/tmux_pane.h"
#include "tests/support/tmux_session.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// Checks the foreground and background of a single cell. It is an EXPECT, so a wrong colour is
// reported with its position, such as "25,1", and the dialogue still runs on to its end.
void expect_bright_white_on_blue(TmuxSession& session, int row, int column) {
  EXPECT_TRUE(session.colours(row, column, kBrightWhite, kTerminalBlue)) << row << "," << column;
}

TEST(TerminalSessions, Geomapdb) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  dir.write("points.txt", "0000134 52 30.000N118 07 30.000W\r\n");
  TmuxSession session(dir, "geomapdb");
  ASSERT_TRUE(session.started);

  ASSERT_TRUE(session.shows(1, 1, "ENTER MAP DATA BASE NAME: "));
  expect_bright_white_on_blue(session, 1, 1);
  expect_bright_white_on_blue(session, 12, 40);  // the cleared screen
  session.enter("MYDB");
  ASSERT_TRUE(session.shows(2, 1, "ENTER TITLE OF MAP: "));
  session.enter("TEST MAP");
  // The prompt stands below the menu, so waiting for it first means the menu rows above are
  // already drawn when they are read.
  ASSERT_TRUE(session.shows(11, 1, "ENTER TYPE: "));
  EXPECT_EQ(text_at(session.pane, 3, 1, 13), "TYPES OF MAPS");
  EXPECT_EQ(text_at(session.pane, 5, 1, 18), " 1 -  7 1/2 MINUTE");
  EXPECT_EQ(text_at(session.pane, 9, 1, 11), " 5 -  OTHER");

  // The menu ends at 5, so 7 takes the path for an invalid type.
  session.enter("7");
  ASSERT_TRUE(session.shows(25, 1, "INVALID TYPE OF MAP - HIT ANY KEY TO CONTINUE"));
  expect_bright_white_on_blue(session, 25, 1);
  session.type("x");
  // The menu again, from just behind the message; the window scrolls under row 25.
  ASSERT_TRUE(session.shows(24, 1, "ENTER TYPE: "));
  // The message fills columns 1 to 45 of row 25 and stays there, so the heading of the repeated
  // menu starts at column 46 of the same row.
  EXPECT_EQ(text_at(session.pane, 25, 1, 45), "INVALID TYPE OF MAP - HIT ANY KEY TO CONTINUE");
  EXPECT_EQ(text_at(session.pane, 25, 46, 13), "TYPES OF MAPS");

  session.enter("1");
  // From here on the window is full: each new prompt comes up on row 24 and pushes the earlier
  // lines up.
  ASSERT_TRUE(session.shows(24, 1, "DD,MM,SS,C,DDD,MM,SS,C: "));
  EXPECT_EQ(text_at(session.pane, 23, 1, 33), "ENTER LAT/LON OF NORTHWEST CORNER");
  session.enter("34,52,30,N,118,7,30,W");
  ASSERT_TRUE(session.shows(24, 1, "ENTER INPUT FILENAME: "));
  session.enter("points.txt");
  ASSERT_TRUE(session.shows(24, 1, "ENTER CODE FOR POINTS: "));
  session.enter("7");
  ASSERT_TRUE(session.shows(24, 1, "ANOTHER FILE?(Y/N) "));
  session.enter("N");
  EXPECT_EQ(session.status(), "0\n");
  // The index holds a 20-byte header and 20 bytes for each point: 20 + 1 * 20 = 40.
  EXPECT_EQ(dir.read("MYDB.NDX").size(), 40u);
  // Title and corners take five 16-byte records and the point a sixth: 6 * 16 = 96.
  EXPECT_EQ(dir.read("MYDB.LSF").size(), 96u);
}

TEST(TerminalSessions, Xymapdb) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  dir.write("pts.txt", "7,1.5,-2.25\r\n");
  TmuxSession session(dir, "xymapdb");
  ASSERT_TRUE(session.started);

  ASSERT_TRUE(session.shows(1, 1, "ENTER MAP DATA BASE NAME: "));
  session.enter("XY");
  ASSERT_TRUE(session.shows(2, 1, "ENTER TITLE OF MAP: "));
  session.enter("PLAN");
  ASSERT_TRUE(session.shows(8, 1, "ENTER OPTION: "));
  EXPECT_EQ(text_at(session.pane, 3, 1, 49), "OPTIONAL METHODS FOR SPECIFYING DATA BASE CORNERS");
  EXPECT_EQ(text_at(session.pane, 4, 12, 1), "1");
  EXPECT_EQ(text_at(session.pane, 6, 12, 20), "3 - ALL FOUR CORNERS");

  // One past the last option, 3.
  session.enter("4");
  ASSERT_TRUE(session.shows(25, 1, "INVALID OPTION - HIT ANY KEY TO RETRY"));
  expect_bright_white_on_blue(session, 25, 1);
  session.type("x");
  // The menu on a cleared screen, without the title prompt.
  ASSERT_TRUE(session.shows(6, 1, "ENTER OPTION: "));
  EXPECT_EQ(text_at(session.pane, 1, 1, 49), "OPTIONAL METHODS FOR SPECIFYING DATA BASE CORNERS");
  // Blanks here show that the message went with the clearing; in geomapdb it stays on row 25.
  EXPECT_EQ(text_at(session.pane, 25, 1, 10), std::string(10, ' '));

  session.enter("1");
  ASSERT_TRUE(session.shows(7, 1, "ENTER UPPER RIGHT CORNER (X,Y): "));
  session.enter("100,50");
  // The cleared screen leaves room, so the prompts move down a row per answer, 7 to 10, without
  // scrolling.
  ASSERT_TRUE(session.shows(8, 1, "ENTER INPUT FILENAME: "));
  session.enter("pts.txt");
  ASSERT_TRUE(session.shows(9, 1, "ENTER CODE FOR POINTS: "));
  session.enter("3");
  ASSERT_TRUE(session.shows(10, 1, "ANOTHER FILE?(Y/N) "));
  expect_bright_white_on_blue(session, 10, 1);
  session.enter("N");
  EXPECT_EQ(session.status(), "0\n");
  EXPECT_EQ(dir.read("XY.NDX").size(), 40u);
  // Six records as in geomapdb, but of 8 bytes each: 6 * 8 = 48.
  EXPECT_EQ(dir.read("XY.LSF").size(), 48u);
}

}  // namespace
}  // namespace mapdb
