#pragma once
// A face of the console: how the screen model reaches the operator and how keys or reply
// lines come back. Three faces exist: the full-screen terminal, the line mode for scripts,
// and the scripted faces of the tests.

#include <memory>
#include <optional>
#include <string>

#include "services/console/key.h"
#include "services/console/screen_model.h"

namespace mapdb {

class TerminalIo;

class ConsoleFace : public ScreenListener {
 public:
  // True when replies come as whole input lines (line mode) rather than as keys.
  virtual bool line_mode() const = 0;

  // Key faces: shows the screen as the model holds it, then waits for the next key.
  // Throws ProgramStop when a stop signal arrives while waiting.
  virtual Key read_key(const ScreenModel& screen) = 0;
  // Forgets keys typed ahead.
  virtual void discard_typeahead() = 0;
  virtual void bell() = 0;

  // Line faces: the next line of input without its "\n" (and a "\r" right before it), or
  // nothing at the end of input. Throws ProgramStop when a stop signal arrives while waiting.
  virtual std::optional<std::string> read_line() = 0;

  // Brings the display or the output stream up to date with what was written.
  virtual void flush(const ScreenModel& screen) = 0;
  // Gives the terminal back as it was found; safe to call more than once.
  virtual void restore() = 0;
  // After restore: waits for one key of the raw terminal without echo (the wait at the end
  // of a program after an error or a break), with keys typed ahead discarded first.
  virtual void wait_key_after_restore() = 0;

  // Line entry tells whether it inserts or overwrites; a face may show it by the cursor.
  virtual void show_insert_mode(bool inserting) { (void)inserting; }
  // After restore: writes a row of the screen (1..25) to the terminal as it is now, left
  // without a line end, so the last prompt, reply and "*Break*" stay in sight when the full
  // screen was a screen of its own.
  virtual void write_row_after_restore(const ScreenModel& screen, int row) {
    (void)screen;
    (void)row;
  }
  // Line faces: true when the terminal itself echoes what is typed, so a reply is not echoed
  // a second time.
  virtual bool echoes_replies() const { return false; }
};

// The one place that decides: both standard input and standard output terminals -> the
// full-screen face; otherwise the line face.
std::unique_ptr<ConsoleFace> make_process_face(TerminalIo& io);

// The line face on any stream pair (the process's, or strings in tests).
std::unique_ptr<ConsoleFace> make_line_face(TerminalIo& io);

}  // namespace mapdb
