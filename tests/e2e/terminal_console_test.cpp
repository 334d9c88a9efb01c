// The console on a real terminal emulator: a small program runs inside tmux, and the pane's
// characters, colours and cursor are read back with capture-pane.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fault_file_system.h"
#include "tests/support/test_paths.h"

namespace mapdb {
namespace {

using testing::bin_dir;
using testing::TempDir;

constexpr int kDefaultColor = -1;

struct PaneCell {
  std::string glyph;  // one character, as UTF-8
  int foreground = kDefaultColor;
  int background = kDefaultColor;
};

using PaneRow = std::vector<PaneCell>;

// One tmux server of our own, killed at the end whatever happens.
class TmuxServer {
 public:
  TmuxServer() : socket_("mapdb-console-" + std::to_string(getpid())) {}
  ~TmuxServer() { run("kill-server"); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // Runs a tmux command; its standard output, or nothing when it failed.
  std::optional<std::string> run(const std::string& arguments) const {
    const std::string command = "env -u TMUX LANG=C.UTF-8 tmux -u -f /dev/null -L " + socket_ +
                                " " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    if (pclose(pipe) != 0) return std::nullopt;
    return output;
  }

 private:
  std::string socket_;
};

// Polls until the check holds, for at most about ten seconds.
template <typename Check>
bool eventually(Check check) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The colour a select-graphic-rendition code sets, on the terminal's colour numbers.
void apply_sgr(const std::string& parameters, int& foreground, int& background) {
  std::vector<int> codes;
  std::stringstream in(parameters);
  std::string part;
  while (std::getline(in, part, ';')) codes.push_back(part.empty() ? 0 : std::stoi(part));
  if (codes.empty()) codes.push_back(0);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      foreground = background = kDefaultColor;
    } else if (code >= 30 && code <= 37) {
      foreground = code - 30;
    } else if (code >= 90 && code <= 97) {
      foreground = code - 90 + 8;
    } else if (code >= 40 && code <= 47) {
      background = code - 40;
    } else if (code >= 100 && code <= 107) {
      background = code - 100 + 8;
    } else if (code == 39) {
      foreground = kDefaultColor;
    } else if (code == 49) {
      background = kDefaultColor;
    } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? foreground : background) = codes[i + 2];
      i += 2;
    }
  }
}

// capture-pane -e output as cells: UTF-8 characters with the colours in force.
std::vector<PaneRow> parse_pane(const std::string& captured) {
  std::vector<PaneRow> rows;
  std::stringstream in(captured);
  std::string line;
  int foreground = kDefaultColor;
  int background = kDefaultColor;
  while (std::getline(in, line)) {
    PaneRow row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        const std::size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') apply_sgr(line.substr(i + 2, end - i - 2), foreground, background);
        i = end + 1;
        continue;
      }
      const auto lead = static_cast<unsigned char>(line[i]);
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      row.push_back({line.substr(i, length), foreground, background});
      i += length;
    }
    rows.push_back(row);
  }
  return rows;
}

// The text of `length` cells from (row, column), 1-based; short when the row is shorter.
std::string text_at(const std::vector<PaneRow>& pane, int row, int column, int length) {
  std::string text;
  if (row > static_cast<int>(pane.size())) return text;
  const PaneRow& cells = pane[row - 1];
  for (int c = column; c < column + length && c <= static_cast<int>(cells.size()); ++c) {
    text += cells[c - 1].glyph;
  }
  return text;
}

PaneCell cell_at(const std::vector<PaneRow>& pane, int row, int column) {
  if (row > static_cast<int>(pane.size()) || column > static_cast<int>(pane[row - 1].size())) {
    return {};
  }
  return pane[row - 1][column - 1];
}

constexpr int kTerminalBlue = 4;
constexpr int kTerminalRed = 1;
constexpr int kBrightWhite = 15;
constexpr int kBrightYellow = 11;

TEST(TerminalConsole, ShowsTextsAtTheirPlacesInTheirColoursAndEndsOnAKey) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
  TempDir dir;
  const std::string key_file = dir.file("key");
  TmuxServer tmux;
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
