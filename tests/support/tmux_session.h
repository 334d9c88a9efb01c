#pragma once
// One program run in a tmux session of its own, typed into and read back like an operator's
// terminal.

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/tmux_pane.h"

namespace mapdb::testing {

// The program runs in `dir` under the terminal type, size and locale given; the pane stays
// after the program ended, and its exit status is written to the folder's file "status". With
// the program "" the pane runs an interactive shell with job control instead, at the prompt "$ ".
// `launcher`, when given, is the command line the program is started under ("prlimit ...").
struct TmuxSession {
  TmuxSession(const TempDir& dir, const std::string& program,
              const std::string& term = "tmux-256color", int columns = 80, int rows = 25,
              const std::string& launcher = "", const std::string& locale = "C.UTF-8");

  // Typed as it is, or as tmux key names ("C-Left Home").
  void type(const std::string& text);
  void keys(const std::string& names);
  // The text, then the Enter key.
  void enter(const std::string& text);
  // The size of the program's pane changed as a terminal window's is.
  void resize(int columns, int rows);
  // Runs a tmux command on the program's pane, tried again while tmux fails; false when it
  // never succeeded.
  bool command(const std::string& name, const std::string& arguments = "");
  // Waits until some row of the pane holds the text.
  bool shows(const std::string& text);
  // Waits until the text stands at the row and column (the pane's capture drops trailing
  // blanks, so the text's own are not compared).
  bool shows(int row, int column, std::string text);
  // Waits until the cell at the row and column has these colours: the terminal may show a
  // row's text before it has painted the rest of the screen.
  bool colours(int row, int column, int foreground, int background);
  // Waits until every row of the pane shows what `rows` says, without trailing blanks.
  bool shows_rows(const std::vector<std::string>& rows);
  // The text of the row the terminal's cursor is on, without trailing blanks.
  std::string cursor_row();
  // Waits until the program has ended; its exit status.
  std::string status();
  // Waits until the pane's program sleeps in the kernel function named (as /proc tells it),
  // such as "wait_for_partner" for the open of a FIFO without a writer.
  bool waits_in(const std::string& kernel_function);

  const TempDir& dir;
  TmuxServer tmux;
  std::string target = "run:0.0";  // the program's pane, whatever panes are split off it
  bool started = false;
  std::vector<PaneRow> pane;  // as the last wait or read saw it
};

// The pane's rows as text, without trailing blanks.
std::vector<std::string> row_texts(const std::vector<PaneRow>& pane);

}  // namespace mapdb::testing
