#include "services/console/console.h"

#include <optional>

#include "services/errors/runtime_error.h"

namespace mapdb {
namespace {

constexpr int kMaxForeground = 31;
constexpr int kMaxBackground = 15;
constexpr int kBlinkingForegrounds = 16;  // 16..31 are 0..15 blinking

// The character a key gives. Keys that give none (arrows, Ins, Del, Home, End, function keys,
// Ctrl-Break) give the character of code 0; the dialogues ignore what the wait returns.
unsigned char key_character(const Key& key) {
  switch (key.code) {
    case Key::Code::Char:
      return key.ch;
    case Key::Code::Enter:
      return '\r';
    case Key::Code::Backspace:
      return '\b';
    case Key::Code::Tab:
      return '\t';
    case Key::Code::Esc:
      return 0x1b;
    default:
      return 0;
  }
}

}  // namespace

Console::Console(ConsoleFace& face) : face_(face) {
  screen_.set_listener(&face_);
}

void Console::set_colors(int foreground, int background) {
  if (foreground < 0 || foreground > kMaxForeground || background < 0 ||
      background > kMaxBackground) {
    raise_runtime_error(err::kIllegalFunctionCall);
  }
  const int blink = foreground >= kBlinkingForegrounds ? 0x80 : 0;
  screen_.set_attribute(
      static_cast<std::uint8_t>((background & 0x07) * 16 + blink + (foreground & 0x0f)));
}

void Console::set_width(int columns) {
  // The screen has 80 columns and no other width.
  if (columns != kScreenColumns) raise_runtime_error(err::kIllegalFunctionCall);
}

void Console::print_text(std::string_view text, PrintEnd end) {
  const int room = kScreenColumns + 1 - screen_.column();
  if (static_cast<std::size_t>(room) < text.size() && screen_.column() != 1) screen_.line_end();
  write_text(text);
  switch (end) {
    case PrintEnd::Stay:
      break;
    case PrintEnd::EndLine:
      screen_.line_end();
      break;
    case PrintEnd::NextZone: {
      const int blanks_to_zone = kPrintZoneWidth - (screen_.column() - 1) % kPrintZoneWidth;
      const int rest = kScreenColumns + 1 - screen_.column();
      if (rest >= blanks_to_zone + kPrintZoneWidth) {
        for (int i = 0; i < blanks_to_zone; ++i) screen_.write_char(' ');
      } else {
        screen_.line_end();
      }
      break;
    }
  }
}

void Console::print_integer(std::int16_t value, PrintEnd end) {
  print_text(integer_to_text(value) + ' ', end);
}

void Console::move_cursor(int row, int column) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
    raise_runtime_error(err::kIllegalFunctionCall);
  }
  screen_.place_cursor(row, column);
}

void Console::clear_screen() {
  screen_.clear();
}

std::string Console::wait_key() {
  before_wait();
  if (face_.line_mode()) {
    // One whole input line is the key; an empty line is Enter.
    const std::optional<std::string> line = face_.read_line();
    if (!line) raise_runtime_error(err::kInputPastEnd);
    return line->empty() ? std::string("\r") : line->substr(0, 1);
  }
  return std::string(1, static_cast<char>(key_character(face_.read_key(screen_))));
}

void Console::write_text(std::string_view text) {
  for (char ch : text) screen_.write_char(static_cast<unsigned char>(ch));
}

std::string integer_to_text(std::int16_t value) {
  const std::string digits = std::to_string(value);
  return value < 0 ? digits : ' ' + digits;
}

}  // namespace mapdb
