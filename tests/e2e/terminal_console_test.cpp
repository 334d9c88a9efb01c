// The console on a real terminal emulator: a small program runs inside tmux, and the pane's
// characters, colours and cursor are read back with capture-pane.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"
#include "tests/support/tmux_pane.h"

namespace mapdb {
namespace {

using testing::bin_dir;
using namespace mapdb::testing;

TEST(TerminalConsole, ShowsTextsAtTheirPlacesInTheirColoursAndEndsOnAKey) {
  if (!tmux_available()) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  const std::string key_file = dir.file("key");
  TmuxServer tmux(dir.file("tmux.sock"));
  ASSERT_TRUE(
      tmux.run("new-session -d -s demo -x 80 -y 25 'env TERM=tmux-256color "
               "LC_ALL=C.UTF-8 " +
               bin_dir() + "/console_demo " + key_file + "'"));

  std::vector<PaneRow> pane;
  const bool drawn = eventually([&] {
    const std::optional<std::string> captured = tmux.run("capture-pane -p -e -t demo");
    if (!captured) return false;
    pane = parse_pane(*captured);
    return text_at(pane, 25, 1, 14) == "ROW 25 MESSAGE";
  });
  ASSERT_TRUE(drawn) << "the screen never showed";

  EXPECT_EQ(text_at(pane, 1, 1, 12), "CONSOLE DEMO");
  EXPECT_EQ(text_at(pane, 2, 1, 8), "AN ERROR");
  EXPECT_EQ(text_at(pane, 2, 16, 2), "53");
  EXPECT_EQ(text_at(pane, 2, 29, 4), "LAST");
  EXPECT_EQ(text_at(pane, 10, 30, 13), "YELLOW ON RED");
  EXPECT_EQ(text_at(pane, 12, 1, 5), "\u2554\u2550\u2557 \u00e9");

  // Bright white on blue wherever the cleared screen was written or left blank.
  for (const auto& [row, column] :
       std::vector<std::pair<int, int>>{{1, 1}, {2, 12}, {2, 16}, {25, 1}}) {
    const PaneCell cell = cell_at(pane, row, column);
    EXPECT_EQ(cell.foreground, kBrightWhite) << row << "," << column;
    EXPECT_EQ(cell.background, kTerminalBlue) << row << "," << column;
  }
  const PaneCell yellow = cell_at(pane, 10, 30);
  EXPECT_EQ(yellow.foreground, kBrightYellow);
  EXPECT_EQ(yellow.background, kTerminalRed);

  // The terminal's cursor stands where the console's does: after the text on row 25.
  EXPECT_EQ(tmux.run("display-message -p -t demo '#{cursor_x},#{cursor_y}'"), "14,24\n");

  ASSERT_TRUE(tmux.run("send-keys -t demo x"));
  EXPECT_TRUE(eventually([&] { return !tmux.run("has-session -t demo"); }))
      << "the program did not end after the key";
  std::ifstream key(key_file);
  std::string code;
  std::getline(key, code);
  EXPECT_EQ(code, "120");
}

}  // namespace
}  // namespace mapdb
