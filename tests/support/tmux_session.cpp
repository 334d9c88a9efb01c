#include "tests/support/tmux_session.h"

#include <cstdio>
#include <exception>
#include <optional>

#include "tests/support/test_paths.h"

namespace mapdb::testing {

TmuxSession::TmuxSession(const TempDir& dir, const std::string& program, const std::string& term,
                         int columns, int rows)
    : dir(dir), tmux(dir.file("tmux.sock")) {
  std::remove(dir.file("status").c_str());
  started = tmux.run("new-session -d -s run -x " + std::to_string(columns) + " -y " +
                     std::to_string(rows) + " 'cd " + dir.path() + " && env TERM=" + term +
                     " LC_ALL=C.UTF-8 " + bin_dir() + "/" + program + "; echo $? > " +
                     dir.file("status") + "; sleep 30'")
                .has_value();
}

void TmuxSession::type(const std::string& text) {
  tmux.run("send-keys -t run -l '" + text + "'");
}

void TmuxSession::keys(const std::string& names) {
  tmux.run("send-keys -t run " + names);
}

void TmuxSession::enter(const std::string& text) {
  if (!text.empty()) type(text);
  keys("Enter");
}

bool TmuxSession::shows(const std::string& text) {
  return eventually([&] {
    pane = tmux.pane("run");
    for (const PaneRow& row : pane) {
      std::string line;
      for (const PaneCell& cell : row) line += cell.glyph;
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  });
}

bool TmuxSession::shows(int row, int column, std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return eventually([&] {
    pane = tmux.pane("run");
    return text_at(pane, row, column, static_cast<int>(text.size())) == text;
  });
}

bool TmuxSession::colours(int row, int column, int foreground, int background) {
  return eventually([&] {
    pane = tmux.pane("run");
    const PaneCell cell = cell_at(pane, row, column);
    return cell.foreground == foreground && cell.background == background;
  });
}

std::string TmuxSession::cursor_row() {
  const std::optional<std::string> y = tmux.run("display-message -p -t run '#{cursor_y}'");
  if (!y) return {};
  pane = tmux.pane("run");
  std::string line = text_at(pane, std::stoi(*y) + 1, 1, 200);
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string TmuxSession::status() {
  std::string text;
  eventually([&] {
    try {
      text = dir.read("status");
    } catch (const std::exception&) {
      return false;  // not written yet
    }
    return !text.empty();
  });
  return text;
}

}  // namespace mapdb::testing
