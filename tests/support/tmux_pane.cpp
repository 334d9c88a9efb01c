/*
 * Drives a private tmux server through shell commands and turns what a pane shows into rows of
 * cells that tests can compare. A captured screen goes from run to parse_pane, which splits it
 * into characters and lets apply_sgr update the colours in force; text_at and cell_at then look
 * into the result. Failures come back as empty values, so a test can poll with eventually until
 * the screen is right.
 */
#include "tests/support/tmux_pane.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace mapdb::testing {

std::optional<std::string> TmuxServer::run(const std::string& arguments) const {
  // Unsetting TMUX and giving an own socket and an empty configuration keep the run apart from a
  // tmux the tests were started in. The arguments pass through the shell, so callers quote them.
  const std::string command = "env -u TMUX LANG=C.UTF-8 tmux -u -f /dev/null -S " + socket_ + " " +
                              arguments + " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  // Output already read is dropped when the command exits with anything but 0.
  if (pclose(pipe) != 0) return std::nullopt;
  return output;
}

std::vector<PaneRow> TmuxServer::pane(const std::string& session) const {
  // -e keeps the colour sequences that parse_pane needs, and -N keeps trailing spaces as cells.
  const std::optional<std::string> captured = run("capture-pane -p -e -N -t " + session);
  return captured ? parse_pane(*captured) : std::vector<PaneRow>{};
}

bool tmux_available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// Polls until the check holds, for at most about thirty seconds.
bool eventually(const std::function<bool()>& check) {
  for (int attempt = 0; attempt < 600; ++attempt) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The colour a select-graphic-rendition code sets, on the terminal's colour numbers.
namespace {

void apply_sgr(const std::string& parameters, int& foreground, int& background) {
  std::vector<int> codes;
  std::stringstream in(parameters);
  std::string part;
  while (std::getline(in, part, ';')) codes.push_back(part.empty() ? 0 : std::stoi(part));
  // A sequence without parameters, ESC[m, is a reset just like ESC[0m.
  if (codes.empty()) codes.push_back(0);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      foreground = background = kDefaultColor;
    } else if (code >= 30 && code <= 37) {
      foreground = code - 30;
    } else if (code >= 90 && code <= 97) {
      // Bright colours follow the eight plain ones: 97 gives 97 - 90 + 8 = 15, kBrightWhite.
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
      // Skips the two operands: in 38;5;31 the 31 is a palette index and must not be read again as
      // red.
      i += 2;
    }
  }
}

}  // namespace

// capture-pane -e output as cells: UTF-8 characters with the colours in force.
std::vector<PaneRow> parse_pane(const std::string& captured) {
  std::vector<PaneRow> rows;
  std::stringstream in(captured);
  std::string line;
  // Declared outside the row loop because a colour set on one row stays in force on the next until
  // changed.
  int foreground = kDefaultColor;
  int background = kDefaultColor;
  while (std::getline(in, line)) {
    PaneRow row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
        // For ESC[31m this finds the m, and the parameters between are "31". Sequences with
        // another final letter are skipped without making a cell.
        const std::size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') apply_sgr(line.substr(i + 2, end - i - 2), foreground, background);
        i = end + 1;
        continue;
      }
      const auto lead = static_cast<unsigned char>(line[i]);
      // The lead byte tells the character's length: 0xC3 starts a two-byte one, 0xE2 a three-byte
      // one.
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
  // With five cells in the row, column 4 and length 3 yield the two glyphs at 4 and 5.
  for (int c = column; c < column + length && c <= static_cast<int>(cells.size()); ++c) {
    text += cells[c - 1].glyph;
  }
  return text;
}

PaneCell cell_at(const std::vector<PaneRow>& pane, int row, int column) {
  // The row is tested first, since the column test indexes that row. Outside the pane the result
  // is an empty glyph in default colours.
  if (row > static_cast<int>(pane.size()) || column > static_cast<int>(pane[row - 1].size())) {
    return {};
  }
  return pane[row - 1][column - 1];
}

}  // namespace mapdb::testing
