// The line mode: what is written to the screen goes to standard output as a plain stream, and
// replies come as whole lines of standard input. Scripts drive the programs this way, and so
// does an operator at a terminal that the full screen cannot drive: there the terminal's own
// line editing and echo serve, and escape sequences typed into a reply are dropped.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "services/console/console.h"
#include "services/console/console_face.h"
#include "services/console/key_decoder.h"
#include "services/console/terminal_io.h"
#include "services/errors/runtime_error.h"
#include "services/errors/stop_signals.h"

namespace mapdb {
namespace {

constexpr std::size_t kReadBlock = 4096;
constexpr std::size_t kOutputBlock = 4096;  // written through once this much is waiting

class LineFace : public ConsoleFace {
 public:
  explicit LineFace(TerminalIo& io)
      : io_(io), at_terminal_(io.input_is_terminal() && io.output_is_terminal()) {
    // A break typed shows as "*Break*", not also as the terminal's "^C".
    if (at_terminal_) io_.echo_control_chars(false);
  }
  ~LineFace() override {
    try {
      restore();
    } catch (...) {
      // Nothing is left to tell about output that could not be written at the very end.
    }
  }

  bool line_mode() const override { return true; }
  bool echoes_replies() const override { return at_terminal_; }

  // Line mode takes no single keys; asked for one anyway, it takes a line as the key wait does.
  Key read_key(const ScreenModel&) override {
    const std::optional<std::string> line = read_line();
    if (!line) raise_runtime_error(err::kInputPastEnd);
    if (line->empty()) return Key::of(Key::Code::Enter);
    return Key::character(static_cast<unsigned char>((*line)[0]));
  }

  // Every line of a script is a reply that is still to come; none is thrown away.
  void discard_typeahead() override {}
  // A script's output holds no bell byte.
  void bell() override {}

  std::optional<std::string> read_line() override {
    write_pending();
    std::string line;
    bool any = false;
    for (;;) {
      if (pos_ == filled_) {
        if (at_end_ || !fill()) {
          // A last line without its "\n" still counts as a line.
          if (!any) return std::nullopt;
          break;
        }
      }
      const char ch = input_[pos_++];
      any = true;
      if (ch == '\n') break;
      // A reply keeps its first 255 characters; the rest of a longer line is read and
      // dropped, so no line can take more memory than that (one more for a "\r").
      if (line.size() <= kMaxReplyLength) line.push_back(ch);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (at_terminal_) {
      // The terminal echoed the line and its line end; the arrow and function keys typed
      // into it are no part of the reply.
      line = without_escape_sequences(line);
      line_has_chars_ = false;
      echoed_line_end_ = true;
    }
    return line;
  }

  void flush(const ScreenModel&) override { write_pending(); }
  void restore() override {
    write_pending();
    if (at_terminal_ && !restored_) io_.echo_control_chars(true);
    restored_ = true;
  }
  // At a terminal: one key, raw; otherwise nobody is there to wait for.
  void wait_key_after_restore() override {
    if (at_terminal_) io_.wait_key_raw();
  }

  void char_written(unsigned char ch) override {
    pending_.push_back(static_cast<char>(ch));
    line_has_chars_ = true;
    echoed_line_end_ = false;
    if (pending_.size() >= kOutputBlock) write_pending();
  }
  void line_ended() override {
    line_has_chars_ = false;
    // The line end after a reply is the one the terminal already echoed.
    if (echoed_line_end_) {
      echoed_line_end_ = false;
      return;
    }
    pending_.push_back('\n');
  }
  void cursor_placed() override {
    if (line_has_chars_) line_ended();
  }

 private:
  // Reads the next block; false at the end of input. A signal that interrupts the read is
  // looked at: a stop ends the run, anything else reads on.
  bool fill() {
    for (;;) {
      bool interrupted = false;
      const std::size_t got = io_.read_input(input_.data(), input_.size(), interrupted);
      if (got > 0) {
        pos_ = 0;
        filled_ = got;
        return true;
      }
      // A stop noted while the last bytes came in ends the run rather than the input.
      check_stop();
      if (!interrupted) {
        at_end_ = true;
        return false;
      }
    }
  }

  void write_pending() {
    if (pending_.empty()) return;
    std::string bytes;
    bytes.swap(pending_);
    io_.write_output(bytes);
  }

  TerminalIo& io_;
  bool at_terminal_;
  bool echoed_line_end_ = false;
  bool restored_ = false;
  std::array<char, kReadBlock> input_{};
  std::size_t pos_ = 0;
  std::size_t filled_ = 0;
  bool at_end_ = false;
  std::string pending_;
  bool line_has_chars_ = false;
};

}  // namespace

std::unique_ptr<ConsoleFace> make_line_face(TerminalIo& io) {
  return std::make_unique<LineFace>(io);
}

}  // namespace mapdb
