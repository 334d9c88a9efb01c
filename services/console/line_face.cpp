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

LineFace::LineFace(TerminalIo& io)
    : io_(io),
      at_terminal_(io.at_terminal()),
      utf8_(io.text_is_utf8()),
      typed_line_(static_cast<std::size_t>(kMaxReplyLength), utf8_) {
  // Only what stays in a reply shows (and a break typed as "*Break*", not also as "^C").
  if (at_terminal_) io_.read_keys_unechoed(true);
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
  if (!utf8_) {
    if (line.size() > static_cast<std::size_t>(kMaxReplyLength)) line.resize(kMaxReplyLength);
    for (char ch : line) {
      if (static_cast<unsigned char>(ch) == kCtrlC) end_entry_with_break(*this, screen);
      if (!at_terminal_) screen.write_char(static_cast<unsigned char>(ch));
    }
    return line;
  }
  reply_ = GlyphReply(std::move(line));
  reply_.cut(static_cast<std::size_t>(kMaxReplyLength));
  const std::string& text = reply_.text();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    if (ch == kCtrlC) end_entry_with_break(*this, screen);
    if (at_terminal_) continue;  // echoed as it was typed
    // The echo shows the reply as it was given.
    echo_kept_byte_ = !reply_.is_glyph(i);
    screen.write_char(ch);
    echo_kept_byte_ = false;
  }
  return text;
}

std::string LineFace::file_name_of(std::string_view typed) {
  if (!utf8_) return std::string(typed);
  std::string name;
  if (reply_.given_part(typed, name)) return name;
  for (const char byte : typed) {
    if (static_cast<unsigned char>(byte) >= 0x80) {
      name += glyph_utf8(static_cast<unsigned char>(byte));
    } else {
      name.push_back(byte);
    }
  }
  return name;
}

std::optional<std::string> LineFace::read_line() {
  write_pending();
  if (at_terminal_) return read_typed_line();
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
    if (line.size() < (utf8_ ? kMaxUtf8LineBytes : kMaxLineBytes)) line.push_back(ch);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A line typed at the terminal, echoed as it is kept.
std::optional<std::string> LineFace::read_typed_line() {
  std::string echo;
  for (;;) {
    if (pos_ == filled_) {
      if (!echo.empty()) io_.write_output(echo);
      echo.clear();
      if (at_end_ || !fill()) return std::nullopt;
    }
    switch (typed_line_.take(input_[pos_++], echo)) {
      case UnechoedLine::Step::Typing:
        continue;
      case UnechoedLine::Step::InputEnd:
        io_.write_output(echo);
        return std::nullopt;
      case UnechoedLine::Step::Done:
        io_.write_output(echo);
        // The line end is echoed already.
        line_has_chars_ = false;
        echoed_line_end_ = true;
        return typed_line_.take_line();
    }
  }
}

void LineFace::flush(const ScreenModel&) {
  write_pending();
}

void LineFace::restore() {
  write_pending();
  if (at_terminal_ && !restored_) io_.read_keys_unechoed(false);
  restored_ = true;
}

void LineFace::wait_key_after_restore(std::string_view message) {
  if (at_terminal_) io_.wait_key_raw(message);
}

void LineFace::bell() {
  if (at_terminal_ && !restored_) io_.write_output("\a");
}

void LineFace::char_written(unsigned char ch) {
  if (utf8_ && ch >= 0x80 && !echo_kept_byte_) {
    const std::string glyph = glyph_utf8(ch);
    pending_ += glyph;
    if (at_terminal_) output_line_ += glyph;
  } else {
    pending_.push_back(static_cast<char>(ch));
    if (at_terminal_) output_line_.push_back(static_cast<char>(ch));
  }
  line_has_chars_ = true;
  echoed_line_end_ = false;
  if (pending_.size() >= kOutputBlock) write_pending();
}

void LineFace::line_ended() {
  line_has_chars_ = false;
  output_line_.clear();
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
    if (at_terminal_ && io_.take_continued()) {
      // Back from a suspend: the shell has written its own lines since; the prompt and what
      // was typed of the reply show again on a line of their own.
      io_.write_output(output_line_ + typed_line_.line());
    }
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
