/*
 * Carries out a program's screen and keyboard statements on a screen of fixed size. Output goes to
 * screen_; keys and replies come from face_, which is also the screen's listener. The prompted
 * entries all end in ask_until_fit, which prompts, reads and checks until the reply fits the form,
 * and prompted_text and prompted_integer unwrap its single value. Between prompts, poll_stop has
 * the face take keys and checks for a stop.
 */
#include "services/console/console.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/console/reply_items.h"
#include "services/errors/runtime_error.h"
#include "services/errors/stop_signals.h"

namespace mapdb {
namespace {

constexpr std::string_view kRedoText = "Redo from start";
constexpr int kMaxForeground = 31;
constexpr int kMaxBackground = 15;
constexpr int kBlinkingForegrounds = 16;  // 16..31 are 0..15 blinking

// The clock is read once per this many calls of poll_stop, the keyboard looked at once per
// kBusyLookInterval: a break typed is seen well within a fifth of a second.
constexpr std::uint32_t kCallsPerClockLook = 256;
constexpr auto kBusyLookInterval = std::chrono::milliseconds(20);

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

// Light enough for a tight loop: of 256 calls only the last reads the clock, and the keyboard is
// looked at only when 20 ms have passed since the last look. check_stop runs on every call.
void Console::poll_stop() {
  if (++calls_since_clock_look_ >= kCallsPerClockLook) {
    calls_since_clock_look_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_busy_look_ >= kBusyLookInterval) {
      last_busy_look_ = now;
      face_.take_keys_while_busy();
    }
  }
  check_stop();
}

void Console::set_colors(int foreground, int background) {
  if (foreground < 0 || foreground > kMaxForeground || background < 0 ||
      background > kMaxBackground) {
    raise_runtime_error(err::kIllegalFunctionCall);
  }
  // set_colors(20, 9) gives 0x94: 0x80 for blinking, 0x10 for the background (9 & 7 = 1) and 4 for
  // the foreground (20 & 15). Backgrounds 8 to 15 give the same byte as 0 to 7.
  const int blink = foreground >= kBlinkingForegrounds ? 0x80 : 0;
  screen_.set_attribute(
      static_cast<std::uint8_t>((background & 0x07) * 16 + blink + (foreground & 0x0f)));
}

void Console::set_width(int columns) {
  // The screen has 80 columns and no other width.
  if (columns != kScreenColumns) raise_runtime_error(err::kIllegalFunctionCall);
}

void Console::print_text(std::string_view text, PrintEnd end) {
  // At column 75 six characters still fit, and a text of seven starts on a new row. At column 1 a
  // longer text is written where it is, since a new row would give no more room.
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
      // At a zone's first column this is a whole zone, so the cursor still moves on to the next
      // one. The blanks are written only when a full zone fits after them in the row.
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

std::string Console::wait_key(SourcePlace where) {
  return as_statement(where, [&] {
    before_prompt();
    // The string has one character even for a key that gives none: it holds code 0 and is not
    // empty.
    return std::string(1, static_cast<char>(key_character(face_.read_key(screen_))));
  });
}

std::string Console::line_entry() {
  return face_.read_reply(screen_);
}

void Console::write_text(std::string_view text) {
  for (char ch : text) screen_.write_char(static_cast<unsigned char>(ch));
}

std::vector<ItemValue> Console::prompted_entry(std::string_view prompt, const EntryForm& form,
                                               SourcePlace where) {
  return prompted_entry_checked(prompt, form, nullptr, where);
}

std::string Console::prompted_text(std::string_view prompt, SourcePlace where) {
  static const EntryForm kOneText{ItemKind::Text};
  return std::get<std::string>(prompted_entry(prompt, kOneText, where).front());
}

std::int16_t Console::prompted_integer(std::string_view prompt, SourcePlace where) {
  static const EntryForm kOneInteger{ItemKind::Integer16};
  return std::get<std::int16_t>(prompted_entry(prompt, kOneInteger, where).front());
}

std::vector<ItemValue> Console::prompted_entry_checked(std::string_view prompt,
                                                       const EntryForm& form,
                                                       const EntryCheck& check, SourcePlace where) {
  return as_statement(where, [&] { return ask_until_fit(prompt, form, check); });
}

std::vector<ItemValue> Console::ask_until_fit(std::string_view prompt, const EntryForm& form,
                                              const EntryCheck& check) {
  // Done once for the whole entry, not again for each repeat.
  before_prompt();
  std::vector<ItemValue> values;
  for (;;) {
    // The prompt wraps where it meets the row's end; nothing is added to it.
    write_text(prompt);
    const std::string reply = line_entry();
    screen_.line_end();
    try {
      // A reply for which parse_reply returns false is asked again without an error text. An
      // overflow or type mismatch, from parse_reply or from check, first shows its text; other
      // errors leave the loop.
      if (parse_reply(reply, form, values)) {
        if (check) check(values);
        return values;
      }
    } catch (const RuntimeError& e) {
      if (e.number() != err::kOverflow && e.number() != err::kTypeMismatch) throw;
      // The error is the operator's to mend, not the program's: it is shown and asked again.
      screen_.line_end();
      write_text(e.text());
    }
    screen_.line_end();
    write_text(kRedoText);
    screen_.line_end();
  }
}

std::string integer_to_text(std::int16_t value) {
  // A blank stands in the sign's place: 7 gives " 7", 0 gives " 0" and -7 gives "-7".
  const std::string digits = std::to_string(value);
  return value < 0 ? digits : ' ' + digits;
}

}  // namespace mapdb
