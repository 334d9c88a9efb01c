#pragma once
// A face of the console: how the screen model reaches the operator and how keys or reply
// lines come back. Three faces exist: the full-screen terminal, the line mode for scripts,
// and the scripted faces of the tests. Which one a program talks to is decided once, by
// make_process_face; the console itself never asks.

#include <memory>
#include <string>
#include <string_view>

#include "services/console/key.h"
#include "services/console/line_editor.h"
#include "services/console/screen_model.h"

namespace mapdb {

class TerminalIo;

class ConsoleFace : public ScreenListener {
 public:
  // Shows the screen as the model holds it, then waits for the next key. The line face takes
  // one input line as the key: its first character, Enter for an empty line. Raises 62 when
  // no key can come any more; throws ProgramStop when a stop signal arrives while waiting.
  virtual Key read_key(const ScreenModel& screen) = 0;
  // The reply line of a prompted entry (at most 255 characters), shown on the screen as it
  // is given. Faces of keys edit it with the line editor; the line face takes one input line
  // whole. A break ends the program.
  virtual std::string read_reply(ScreenModel& screen) { return edit_line(*this, screen); }
  // Forgets keys typed ahead.
  virtual void discard_typeahead() = 0;
  virtual void bell() = 0;

  // Brings the display or the output stream up to date with what was written.
  virtual void flush(const ScreenModel& screen) = 0;
  // Gives the terminal back as it was found; safe to call more than once.
  virtual void restore() = 0;
  // After restore: the wait at the end of a program after an error or a break. Keys typed
  // ahead are discarded, then the message is written, then one key of the raw terminal is
  // waited for without echo, so a key pressed as soon as the message shows ends the wait.
  virtual void wait_key_after_restore(std::string_view message) = 0;

  // A look at the keyboard while the program is busy and reads no keys (a long conversion):
  // a face that reads the keys itself takes in what was typed, keeps it for the next key wait
  // and throws ProgramStop for a break key among it. Line mode and scripts have nothing to do.
  virtual void take_keys_while_busy() {}

  // Line entry tells whether it inserts or overwrites; a face may show it by the cursor.
  virtual void show_insert_mode(bool inserting) { (void)inserting; }
  // After restore: writes a row of the screen (1..25) to the terminal as it is now, left
  // without a line end, so the last prompt, reply and "*Break*" stay in sight when the full
  // screen was a screen of its own.
  virtual void write_row_after_restore(const ScreenModel& screen, int row) {
    (void)screen;
    (void)row;
  }
  // The name of a file as typed on the screen, in the encoding the locale gives file names:
  // the screen holds the glyphs of its own character set, the file system the locale's bytes.
  virtual std::string file_name_of(std::string_view typed) { return std::string(typed); }
};

// The one place that decides: both standard input and standard output terminals -> the
// full-screen face; otherwise the line face.
std::unique_ptr<ConsoleFace> make_process_face(TerminalIo& io);

// The line face on any stream pair (the process's, or strings in tests).
std::unique_ptr<ConsoleFace> make_line_face(TerminalIo& io);

}  // namespace mapdb
