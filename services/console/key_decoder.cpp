#include "services/console/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "services/console/terminal_glyphs.h"
#include "services/console/utf8.h"

namespace mapdb {
namespace {

using Code = Key::Code;

constexpr char kEsc = '\x1b';
constexpr std::size_t kLongestSequence = 32;  // a longer sequence is no key
constexpr int kCtrlModifierBit = 4;           // in the xterm modifier parameter, minus one
constexpr std::size_t kMouseValues = 3;       // button, column and row of a mouse report
// The application keypad's digits and signs, ESC O and one of these, type their characters.
constexpr std::string_view kKeypad = "pqrstuvwxyjklmnoX";
constexpr std::string_view kKeypadChars = "0123456789*+,-./=";
constexpr char32_t kCtrlL = 0x0c;
constexpr char32_t kCtrlZ = 0x1a;

KeyMatch complete(std::size_t length, Key key) {
  return KeyMatch{KeyMatch::Status::Complete, length, key};
}
KeyMatch complete(std::size_t length, Code code) {
  return complete(length, Key::of(code));
}
KeyMatch incomplete() {
  return KeyMatch{};
}

bool is_parameter(unsigned char b) {
  return b >= 0x30 && b <= 0x3f;
}
bool is_intermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x2f;
}
bool is_final(unsigned char b) {
  return b >= 0x40 && b <= 0x7e;
}

// The numbers of a parameter string such as "1;5" (missing ones are 0).
std::vector<int> parameters_of(std::string_view text) {
  std::vector<int> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    int value = 0;
    std::from_chars(text.data() + start, text.data() + end, value);
    numbers.push_back(value);
    if (end == text.size()) break;
    start = end + 1;
  }
  return numbers;
}

// The key with Ctrl held: Ctrl-Left, Ctrl-Right and Ctrl-End have keys of their own.
Code with_ctrl(Code code) {
  switch (code) {
    case Code::Left:
      return Code::CtrlLeft;
    case Code::Right:
      return Code::CtrlRight;
    case Code::End:
      return Code::CtrlEnd;
    default:
      return code;
  }
}

// The xterm modifier parameter (1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8) holds Ctrl.
bool holds_ctrl(int modifier) {
  return modifier >= 2 && ((modifier - 1) & kCtrlModifierBit) != 0;
}

// ESC [ n ~ (VT220, xterm, screen, the Linux console) and rxvt's ESC [ n ^ / $ / @.
Code tilde_key(int number) {
  switch (number) {
    case 1:
    case 7:
      return Code::Home;
    case 2:
      return Code::Ins;
    case 3:
      return Code::Del;
    case 4:
    case 8:
      return Code::End;
    default:
      return Code::Other;  // Page Up/Down, function keys
  }
}

// The final letter of a cursor-key sequence (CSI or SS3).
Code letter_key(char final) {
  switch (final) {
    case 'C':
      return Code::Right;
    case 'D':
      return Code::Left;
    case 'H':
      return Code::Home;
    case 'F':
      return Code::End;
    case 'M':
      return Code::Enter;  // the keypad's Enter (ESC O M; ESC [ M starts a mouse report)
    default:
      return Code::Other;  // up, down, keypad 5, function keys
  }
}

KeyMatch csi_key(std::string_view params, char final, std::size_t length) {
  const std::vector<int> numbers = parameters_of(params);
  switch (final) {
    case '~':
    case '$':    // rxvt: with Shift
    case '^':    // rxvt: with Ctrl
    case '@': {  // rxvt: with Ctrl and Shift
      const Code key = tilde_key(numbers[0]);
      const bool ctrl =
          final == '^' || final == '@' || (numbers.size() > 1 && holds_ctrl(numbers[1]));
      return complete(length, ctrl ? with_ctrl(key) : key);
    }
    case 'c':  // rxvt: Shift-Right, Shift-Left
      return complete(length, Code::Right);
    case 'd':
      return complete(length, Code::Left);
    default: {
      // ESC [ 1 ; m x (xterm) or ESC [ m x (older forms) for a key with modifiers.
      const int modifier = numbers.size() > 1 ? numbers[1] : numbers[0];
      const Code key = letter_key(final);
      if (final == 'M' && !params.empty()) return complete(length, Code::Other);
      return complete(length, holds_ctrl(modifier) ? with_ctrl(key) : key);
    }
  }
}

bool is_continuation(unsigned char b) {
  return (b & 0xc0) == 0x80;
}

// A mouse report: ESC [ M and three values of button and position, none of them a key. A value
// is one byte, or a two-byte UTF-8 character where the terminal sends values past 95 that way.
KeyMatch match_mouse(std::string_view bytes) {
  std::size_t i = 3;
  for (std::size_t value = 0; value < kMouseValues; ++value) {
    if (i >= bytes.size()) return incomplete();
    const auto b = static_cast<unsigned char>(bytes[i++]);
    if (b >= 0xc2 && b <= 0xdf) {
      if (i >= bytes.size()) return incomplete();
      if (is_continuation(static_cast<unsigned char>(bytes[i]))) ++i;
    }
  }
  return complete(i, Code::Other);
}

// ESC [ ...: parameters, intermediates, one final byte.
KeyMatch match_csi(std::string_view bytes) {
  if (bytes.size() < 3) return incomplete();
  // The Linux console's function keys: ESC [ [ A .. ESC [ [ E.
  if (bytes[2] == '[') return bytes.size() < 4 ? incomplete() : complete(4, Code::Other);
  if (bytes[2] == 'M') return match_mouse(bytes);
  std::size_t i = 2;
  while (i < bytes.size() && is_parameter(static_cast<unsigned char>(bytes[i]))) ++i;
  const std::size_t params_end = i;
  // rxvt ends Shift forms with '$', which is otherwise an intermediate byte.
  if (i < bytes.size() && bytes[i] == '$' && params_end > 2) {
    return csi_key(bytes.substr(2, params_end - 2), '$', i + 1);
  }
  while (i < bytes.size() && is_intermediate(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i == bytes.size()) return incomplete();
  const auto b = static_cast<unsigned char>(bytes[i]);
  // A byte that no sequence holds breaks it off: the sequence so far is swallowed, the byte
  // is a key of its own.
  if (!is_final(b)) return complete(i, Code::Other);
  if (i >= kLongestSequence) return complete(i + 1, Code::Other);
  // Intermediate bytes, or private parameters (a terminal's answer to a query): no key.
  if (i != params_end || (params_end > 2 && bytes[2] >= 0x3c)) return complete(i + 1, Code::Other);
  return csi_key(bytes.substr(2, params_end - 2), bytes[i], i + 1);
}

// ESC O x (application cursor keys, the keypad, F1..F4), with modifier digits in some forms.
KeyMatch match_ss3(std::string_view bytes) {
  std::size_t i = 2;
  while (i < bytes.size() && is_parameter(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i == bytes.size()) return incomplete();
  const char final = bytes[i];
  if (!is_final(static_cast<unsigned char>(final))) return complete(i, Code::Other);
  if (i >= kLongestSequence) return complete(i + 1, Code::Other);
  const std::size_t length = i + 1;
  if (const std::size_t at = kKeypad.find(final); at != std::string_view::npos) {
    return complete(length, Key::character(static_cast<unsigned char>(kKeypadChars[at])));
  }
  switch (final) {
    case 'c':  // rxvt: Ctrl-Right, Ctrl-Left
      return complete(length, Code::CtrlRight);
    case 'd':
      return complete(length, Code::CtrlLeft);
    default: {
      const std::vector<int> numbers = parameters_of(bytes.substr(2, i - 2));
      const int modifier = numbers.back();
      const Code key = letter_key(final);
      return complete(length, holds_ctrl(modifier) ? with_ctrl(key) : key);
    }
  }
}

KeyMatch match_utf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = utf8_length(lead);
  if (length == 0) return complete(1, Code::Other);
  if (length == 1) return complete(1, decode_typed_char(lead));
  char32_t ch = lead & (0x7f >> length);
  for (std::size_t at = 1; at < length; ++at) {
    if (at == bytes.size()) return incomplete();
    const auto b = static_cast<unsigned char>(bytes[at]);
    // A broken character is one dropped key: its lead byte; what follows is read afresh.
    if (!utf8_continues(lead, at, b)) return complete(1, Code::Other);
    ch = (ch << 6) | (b & 0x3f);
  }
  return complete(length, decode_typed_char(ch));
}

}  // namespace

KeyMatch match_escape(std::string_view bytes, const std::vector<KeyString>& terminal_keys) {
  // The terminal's own key strings first; a longer one that may still come is waited for.
  std::size_t known = 0;
  Code known_code = Code::Other;
  bool may_grow = false;
  for (const KeyString& key : terminal_keys) {
    if (key.bytes.size() > known && bytes.starts_with(key.bytes)) {
      known = key.bytes.size();
      known_code = key.code;
    } else if (key.bytes.size() > bytes.size() && std::string_view(key.bytes).starts_with(bytes)) {
      may_grow = true;
    }
  }
  if (may_grow) return incomplete();
  if (known > 0) return complete(known, known_code);

  if (bytes.size() < 2) return incomplete();
  const auto second = static_cast<unsigned char>(bytes[1]);
  if (second == '[') return match_csi(bytes);
  if (second == 'O') return bytes.size() < 3 ? incomplete() : match_ss3(bytes);
  // Alt+key: ESC and the key's character, both swallowed.
  if (second >= 0x20 && second <= 0x7f) return complete(2, Code::Other);
  if (second >= 0x80) {
    const KeyMatch ch = match_utf8(bytes.substr(1));
    if (ch.status == KeyMatch::Status::Incomplete) return ch;
    return complete(1 + ch.length, Code::Other);
  }
  // ESC before a control character (another ESC, Enter, ...) is a lone Esc.
  return complete(1, Code::Esc);
}

std::string without_escape_sequences(std::string_view line) {
  std::string kept;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] != kEsc) {
      kept.push_back(line[i++]);
      continue;
    }
    const KeyMatch match = match_escape(line.substr(i), {});
    // An unfinished sequence at the end of the line goes with the rest of it.
    i = match.status == KeyMatch::Status::Complete ? i + match.length : line.size();
  }
  return kept;
}

KeyDecoder::KeyDecoder(KeyCharset charset, std::vector<KeyString> terminal_keys, HighByteKeys high)
    : charset_(charset), terminal_keys_(std::move(terminal_keys)), high_(high) {
  // Only sequences that start with ESC are keys of their own; single control bytes are
  // decoded the same way on every terminal. The application keypad's keys type their digits
  // and signs, whatever editing keys the description names them for.
  std::erase_if(terminal_keys_, [](const KeyString& key) {
    return key.bytes.size() < 2 || key.bytes[0] != kEsc ||
           (key.bytes.size() == 3 && key.bytes[1] == 'O' &&
            kKeypad.find(key.bytes[2]) != std::string_view::npos);
  });
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t now_ms) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_ms_ = now_ms;
}

KeyMatch KeyDecoder::match(std::string_view bytes) const {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead == static_cast<unsigned char>(kEsc)) return match_escape(bytes, terminal_keys_);
  if (charset_ == KeyCharset::Utf8) return match_utf8(bytes);
  if (lead < 0x80) return complete(1, decode_typed_char(lead));
  return complete(1, high_[lead - 0x80]);
}

std::optional<Key> KeyDecoder::next(std::int64_t now_ms) {
  if (pending_.empty()) return std::nullopt;
  KeyMatch found = match(pending_);
  if (found.status == KeyMatch::Status::Incomplete) {
    if (now_ms - last_byte_ms_ < kSequenceWaitMs) return std::nullopt;
    // The rest never came: ESC alone is Esc; any other start is swallowed whole.
    found =
        complete(pending_.size(), pending_ == std::string_view("\x1b", 1) ? Key::of(Code::Esc)
                                                                          : Key::of(Code::Other));
  }
  pending_.erase(0, found.length);
  return found.key;
}

std::optional<std::int64_t> KeyDecoder::deadline() const {
  if (pending_.empty()) return std::nullopt;
  return last_byte_ms_ + kSequenceWaitMs;
}

Key decode_typed_char(char32_t ch) noexcept {
  switch (ch) {
    case '\r':
    case '\n':
      return Key::of(Key::Code::Enter);
    case '\b':
    case 0x7f:
      return Key::of(Key::Code::Backspace);
    case '\t':
      return Key::of(Key::Code::Tab);
    case 0x1b:
      return Key::of(Key::Code::Esc);
    case kCtrlC:
      return Key::character(kCtrlC);
    case kCtrlL:
      return Key::of(Key::Code::Redraw);
    case kCtrlZ:
      return Key::of(Key::Code::Suspend);
    default:
      break;
  }
  if (ch < 32) return Key::of(Key::Code::Other);
  const std::optional<unsigned char> byte = cp437_byte(ch);
  return byte ? Key::character(*byte) : Key::of(Key::Code::NoGlyph);
}

}  // namespace mapdb
