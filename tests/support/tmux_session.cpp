#include "tests/support/tmux_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/test_paths.h"

namespace mapdb::testing {
namespace {

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

TmuxSession::TmuxSession(const TempDir& dir, const std::string& program, const std::string& term,
                         int columns, int rows, const std::string& launcher,
                         const std::string& locale)
    : dir(dir), tmux(dir.file("tmux.sock")) {
  std::remove(dir.file("status").c_str());
  const std::string command =
      program.empty()
          ? "cd " + dir.path() + " && env -i PATH=/usr/bin:/bin HOME=" + dir.path() +
                " TERM=" + term + " LC_ALL=" + locale + " PS1=\"$ \" bash --norc --noprofile -i"
          // The shell that writes the status ignores the Ctrl-C that a terminal in its own line
          // mode sends to all of the pane's processes; the program sets its own handler.
          : "trap \"\" INT; cd " + dir.path() + " && env TERM=" + term + " LC_ALL=" + locale + " " +
                (launcher.empty() ? "" : launcher + " ") + bin_dir() + "/" + program +
                "; echo $? > " + dir.file("status") + "; sleep 30";
  const std::string new_session = "new-session -d -s run -x " + std::to_string(columns) + " -y " +
                                  std::to_string(rows) + " '" + command + "'";
  // Under load the server may not answer the first time; a try that failed may still have
  // made the session.
  started = eventually([&] {
    return tmux.run(new_session).has_value() || tmux.run("has-session -t run").has_value();
  });
  // Then the pane's program itself, not the shell that starts it: it has shown something, or
  // it has ended already.
  started = started && eventually([&] {
              for (const std::string& row : row_texts(tmux.pane(target))) {
                if (!row.empty()) return true;
              }
              return std::filesystem::exists(dir.file("status"));
            });
}

bool TmuxSession::command(const std::string& name, const std::string& arguments) {
  return eventually([&] { return tmux.run(name + " -t " + target + " " + arguments).has_value(); });
}

void TmuxSession::type(const std::string& text) {
  command("send-keys", "-l '" + text + "'");
}

void TmuxSession::keys(const std::string& names) {
  command("send-keys", names);
}

void TmuxSession::enter(const std::string& text) {
  if (!text.empty()) type(text);
  keys("Enter");
}

void TmuxSession::resize(int columns, int rows) {
  eventually([&] {
    return tmux
        .run("resize-window -t run -x " + std::to_string(columns) + " -y " + std::to_string(rows))
        .has_value();
  });
  // tmux gives the size to the pane's terminal a little later, and one undone before that
  // never reaches it at all: the resize is done once the terminal itself has the size.
  eventually([&] {
    const std::optional<std::string> tty =
        tmux.run("display-message -p -t " + target + " '#{pane_tty}'");
    if (!tty) return false;
    const int fd = open(tty->substr(0, tty->find('\n')).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    winsize size{};
    const bool got = ioctl(fd, TIOCGWINSZ, &size) == 0;
    close(fd);
    return got && size.ws_col == columns && size.ws_row == rows;
  });
}

bool TmuxSession::shows(const std::string& text) {
  return eventually([&] {
    pane = tmux.pane(target);
    for (const PaneRow& row : pane) {
      std::string line;
      for (const PaneCell& cell : row) line += cell.glyph;
      // A terminal that clears to the row's end leaves no cells for the blanks after it.
      line.append(text.size(), ' ');
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  });
}

bool TmuxSession::shows(int row, int column, std::string text) {
  text = trimmed(text);
  return eventually([&] {
    pane = tmux.pane(target);
    return text_at(pane, row, column, static_cast<int>(text.size())) == text;
  });
}

bool TmuxSession::colours(int row, int column, int foreground, int background) {
  return eventually([&] {
    pane = tmux.pane(target);
    const PaneCell cell = cell_at(pane, row, column);
    return cell.foreground == foreground && cell.background == background;
  });
}

bool TmuxSession::shows_rows(const std::vector<std::string>& rows) {
  return eventually([&] {
    pane = tmux.pane(target);
    std::vector<std::string> shown = row_texts(pane);
    shown.resize(std::max(shown.size(), rows.size()));
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (shown[i] != (i < rows.size() ? trimmed(rows[i]) : "")) return false;
    }
    return true;
  });
}

std::string TmuxSession::cursor_row() {
  const std::optional<std::string> y =
      tmux.run("display-message -p -t " + target + " '#{cursor_y}'");
  if (!y) return {};
  pane = tmux.pane(target);
  return trimmed(text_at(pane, std::stoi(*y) + 1, 1, 200));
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

bool TmuxSession::waits_in(const std::string& kernel_function) {
  return eventually([&] {
    // The pane runs a shell, and the program is its child.
    const std::optional<std::string> shell =
        tmux.run("display-message -p -t " + target + " '#{pane_pid}'");
    if (!shell) return false;
    const std::string pid = shell->substr(0, shell->find('\n'));
    std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
    std::string child;
    while (children >> child) {
      std::ifstream wchan("/proc/" + child + "/wchan");
      std::string function;
      if (std::getline(wchan, function) && function == kernel_function) return true;
    }
    return false;
  });
}

std::vector<std::string> row_texts(const std::vector<PaneRow>& pane) {
  std::vector<std::string> rows;
  for (const PaneRow& row : pane) {
    std::string line;
    for (const PaneCell& cell : row) line += cell.glyph;
    rows.push_back(trimmed(line));
  }
  return rows;
}

}  // namespace mapdb::testing
