#pragma once
// The seam for the terminal's streams: standard input and output as bytes. The line face and
// the untrapped-error report write through it; tests put strings in its place.

#include <cstddef>
#include <string_view>

namespace mapdb {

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
  // At a terminal: waits for one key without echo, with the keys typed ahead dropped first and
  // the rest of a key that sends several bytes dropped after it.
  virtual void wait_key_raw() {}
  // At a terminal in its own line editing: whether control characters typed (Ctrl-C) are
  // echoed as ^C. Given back by calling it with true.
  virtual void echo_control_chars(bool echo) { (void)echo; }
};

// Standard input and output of the process.
TerminalIo& process_terminal_io();

}  // namespace mapdb
