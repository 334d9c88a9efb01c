#pragma once
// A tmux server of a test's own, and the pane it shows read back as cells with their colours.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mapdb::testing {

constexpr int kDefaultColor = -1;
constexpr int kTerminalRed = 1;
constexpr int kTerminalBlue = 4;
constexpr int kBrightWhite = 15;
constexpr int kBrightYellow = 11;

struct PaneCell {
  std::string glyph;  // one character, as UTF-8
  int foreground = kDefaultColor;
  int background = kDefaultColor;
};

using PaneRow = std::vector<PaneCell>;

// One tmux server of our own on a socket in the test's folder, killed at the end whatever
// happens.
class TmuxServer {
 public:
  explicit TmuxServer(std::string socket) : socket_(std::move(socket)) {}
  ~TmuxServer() { run("kill-server"); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // Runs a tmux command; its standard output, or nothing when it failed.
  std::optional<std::string> run(const std::string& arguments) const;
  // The pane of the session, as cells.
  std::vector<PaneRow> pane(const std::string& session) const;

 private:
  std::string socket_;
};

// Whether tmux is there to run the terminal tests.
bool tmux_available();

// Polls until the check holds, for at most about thirty seconds.
bool eventually(const std::function<bool()>& check);

// capture-pane -e output as cells: UTF-8 characters with the colours in force.
std::vector<PaneRow> parse_pane(const std::string& captured);

// The text of `length` cells from (row, column), 1-based; short when the row is shorter.
std::string text_at(const std::vector<PaneRow>& pane, int row, int column, int length);
PaneCell cell_at(const std::vector<PaneRow>& pane, int row, int column);

}  // namespace mapdb::testing
