#pragma once
// The seam for the terminal's streams: standard input and output as bytes. The line face and
// the untrapped-error report write through it; tests put strings in its place.

#include <cstddef>
#include <optional>
#include <string_view>

namespace mapdb {

// The terminal's size in character cells.
struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

class TerminalIo {
 public:
  virtual ~TerminalIo() = default;
  virtual bool input_is_terminal() = 0;
  virtual bool output_is_terminal() = 0;
  // Neither stream redirected away from the terminal: an operator is there to read the full
  // screen and press keys.
  bool at_terminal() { return input_is_terminal() && output_is_terminal(); }
  // Reads up to n bytes of standard input; 0 at its end. Returns early (possibly with 0 and
  // `interrupted` set) when a signal arrives, so the caller can look at the stop note.
  virtual std::size_t read_input(char* buffer, std::size_t n, bool& interrupted) = 0;
  // Writes all the bytes to standard output.
  virtual void write_output(std::string_view bytes) = 0;

  // The same as read_input, but gives up after `timeout_ms` (0: only what is there already)
  // and returns 0 then, with `interrupted` clear.
  virtual std::size_t read_input_within(char* buffer, std::size_t n, int timeout_ms,
                                        bool& interrupted) {
    (void)timeout_ms;
    return read_input(buffer, n, interrupted);
  }
  // At a terminal: drops the keys typed ahead, writes the message, then waits for one key
  // without echo; the rest of a key that sends several bytes is dropped after it.
  virtual void wait_key_raw(std::string_view message) { write_output(message); }
  // At a terminal: whether the terminal's own line editing and echo are off, so that keys come
  // one by one as typed and nothing shows that the program does not write itself. Ctrl-C
  // stays a signal. Given back by calling it with false; kept across a stop and continue.
  virtual void read_keys_unechoed(bool on) { (void)on; }

  // Whether the locale's characters are UTF-8 (so a reply's bytes are read as such).
  virtual bool text_is_utf8() { return false; }

  // The terminal's size, when it tells.
  virtual std::optional<TerminalSize> size() { return std::nullopt; }
  // Stops the process as the terminal's suspend key does, once the caller has given the
  // terminal back; returns when the process is continued (at once where nothing could continue
  // it, as when suspending is ignored).
  virtual void suspend() {}
  // Whether the terminal's size was changed since the last call, even when it ended at the
  // size it had: what it shows may have been cut or moved meanwhile.
  virtual bool take_resized() { return false; }
  // Whether the process was stopped and continued since the last call: the terminal may show
  // anything now, and its modes may have been changed meanwhile.
  virtual bool take_continued() { return false; }
};

// Standard input and output of the process.
TerminalIo& process_terminal_io();

}  // namespace mapdb
