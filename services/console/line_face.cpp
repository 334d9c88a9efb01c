#include "services/console/line_face.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "services/console/console.h"
#include "services/console/key_decoder.h"
#include "services/console/line_editor.h"
#include "services/console/terminal_io.h"
#include "services/errors/runtime_error.h"
#include "services/errors/stop_signals.h"

namespace mapdb {
namespace {

constexpr std::size_t kOutputBlock = 4096;  // written through once this much is waiting

// The next input line for a key or a reply; 62 once input has ended.
std::string line_or_end(LineFace& face) {
  std::optional<std::string> line = face.read_line();
  if (!line) raise_runtime_error(err::kInputPastEnd);
  return std::move(*line);
}

}  // namespace

LineFace::LineFace(TerminalIo& io) : io_(io), at_terminal_(io.at_terminal()) {
  // A break typed shows as "*Break*", not also as the terminal's "^C".
  if (at_terminal_) io_.echo_control_chars(false);
}

LineFace::~LineFace() {
  try {
    restore();
  } catch (...) {
    // Nothing is left to tell about output that could not be written at the very end.
  }
}

Key LineFace::read_key(const ScreenModel&) {
  const std::string line = line_or_end(*this);
  if (line.empty()) return Key::of(Key::Code::Enter);
  return Key::character(static_cast<unsigned char>(line[0]));
}

std::string LineFace::read_reply(ScreenModel& screen) {
  std::string line = line_or_end(*this);
  if (line.size() > static_cast<std::size_t>(kMaxReplyLength)) line.resize(kMaxReplyLength);
  for (char ch : line) {
    if (static_cast<unsigned char>(ch) == kCtrlC) end_entry_with_break(*this, screen);
    if (!at_terminal_) screen.write_char(static_cast<unsigned char>(ch));
  }
  return line;
}

std::optional<std::string> LineFace::read_line() {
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

void LineFace::flush(const ScreenModel&) {
  write_pending();
}

void LineFace::restore() {
  write_pending();
  if (at_terminal_ && !restored_) io_.echo_control_chars(true);
  restored_ = true;
}

void LineFace::wait_key_after_restore() {
  if (at_terminal_) io_.wait_key_raw();
}

void LineFace::char_written(unsigned char ch) {
  pending_.push_back(static_cast<char>(ch));
  line_has_chars_ = true;
  echoed_line_end_ = false;
  if (pending_.size() >= kOutputBlock) write_pending();
}

void LineFace::line_ended() {
  line_has_chars_ = false;
  // The line end after a reply is the one the terminal already echoed.
  if (echoed_line_end_) {
    echoed_line_end_ = false;
    return;
  }
  pending_.push_back('\n');
}

void LineFace::cursor_placed() {
  if (line_has_chars_) line_ended();
}

// Reads the next block; false at the end of input. A signal that interrupts the read is looked
// at: a stop ends the run, anything else reads on.
bool LineFace::fill() {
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

void LineFace::write_pending() {
  if (pending_.empty()) return;
  std::string bytes;
  bytes.swap(pending_);
  io_.write_output(bytes);
}

std::unique_ptr<ConsoleFace> make_line_face(TerminalIo& io) {
  return std::make_unique<LineFace>(io);
}

}  // namespace mapdb
