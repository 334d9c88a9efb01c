#include "services/console/unechoed_line.h"

#include <array>
#include <string_view>
#include <utility>

#include "services/console/key.h"
#include "services/console/key_decoder.h"
#include "services/console/terminal_glyphs.h"
#include "services/console/utf8.h"

namespace mapdb {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kEndOfInput = '\x04';  // Ctrl-D
constexpr char kWordErase = '\x17';   // Ctrl-W
constexpr char kLineErase = '\x15';   // Ctrl-U
constexpr char kBell = '\a';
constexpr std::string_view kRubOut = "\b \b";
constexpr std::string_view kWideRubOut = "\b\b  \b\b";
constexpr std::size_t kTabWidth = 8;

bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

// The bytes of the UTF-8 character that `lead` starts; 1 for any other byte.
std::size_t character_length(char lead) {
  const std::size_t length = utf8_length(static_cast<unsigned char>(lead));
  return length == 0 ? 1 : length;
}

// The code point of a whole UTF-8 character of two to four bytes.
char32_t code_point(std::string_view bytes) {
  char32_t ch = static_cast<unsigned char>(bytes[0]) & (0x7f >> bytes.size());
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    ch = (ch << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3f);
  }
  return ch;
}

}  // namespace

bool is_wide_character(char32_t ch) noexcept {
  static constexpr std::array<std::pair<char32_t, char32_t>, 13> kWide = {{
      {0x1100, 0x115f},    // Hangul Jamo initials
      {0x2e80, 0x303e},    // CJK radicals, punctuation
      {0x3041, 0x33ff},    // kana, CJK compatibility
      {0x3400, 0x4dbf},    // CJK extension A
      {0x4e00, 0x9fff},    // CJK unified ideographs
      {0xa000, 0xa4cf},    // Yi
      {0xac00, 0xd7a3},    // Hangul syllables
      {0xf900, 0xfaff},    // CJK compatibility ideographs
      {0xfe30, 0xfe4f},    // CJK compatibility forms
      {0xff00, 0xff60},    // full-width forms
      {0xffe0, 0xffe6},    // full-width signs
      {0x1f300, 0x1faff},  // pictographs
      {0x20000, 0x3fffd},  // CJK extensions B and later
  }};
  for (const auto& [first, last] : kWide) {
    if (ch >= first && ch <= last) return true;
  }
  return false;
}

UnechoedLine::Step UnechoedLine::take(char byte, std::string& echo) {
  if (!sequence_.empty() || byte == kEsc) return take_sequence_byte(byte, echo);
  if (!character_.empty() || static_cast<unsigned char>(byte) >= 0x80) {
    take_character_byte(byte, echo);
    return Step::Typing;
  }
  switch (byte) {
    case '\r':
    case '\n':
      echo += '\n';
      return Step::Done;
    case '\b':
    case '\x7f':
      if (!line_.empty()) erase_last(echo);
      return Step::Typing;
    case kLineErase:
      while (!line_.empty()) erase_last(echo);
      return Step::Typing;
    case kWordErase:
      while (!line_.empty() && line_.back() == ' ') erase_last(echo);
      while (!line_.empty() && line_.back() != ' ') erase_last(echo);
      return Step::Typing;
    case kEndOfInput:
      return line_.empty() ? Step::InputEnd : Step::Typing;
    case '\t': {
      // Blanks to the next tab stop, all of them or none, as the full screen types them.
      const std::size_t blanks = kTabWidth - characters() % kTabWidth;
      if (characters() + blanks > limit_) {
        echo += kBell;
      } else {
        for (std::size_t i = 0; i < blanks; ++i) keep(" ", echo);
      }
      return Step::Typing;
    }
    default:
      // Other control characters show nothing, so they are not kept either.
      if (static_cast<unsigned char>(byte) >= 0x20) keep(std::string(1, byte), echo);
      return Step::Typing;
  }
}

std::string UnechoedLine::take_line() {
  std::string line;
  line.swap(line_);
  return line;
}

std::size_t UnechoedLine::characters() const noexcept {
  std::size_t count = 0;
  for (std::size_t i = 0; i < line_.size(); ++i) {
    const std::size_t length = character_length(line_[i]);
    std::size_t j = 1;
    while (j < length && i + j < line_.size() && is_continuation(line_[i + j])) ++j;
    if (j == length) i += length - 1;
    ++count;
  }
  return count;
}

bool UnechoedLine::keep(const std::string& bytes, std::string& echo) {
  line_ += bytes;
  if (characters() > limit_) {
    line_.resize(line_.size() - bytes.size());
    echo += kBell;
    return false;
  }
  echo += bytes;
  return true;
}

// Outside a UTF-8 locale every byte is a character of its own. In one, a character is taken
// once its last byte has come: with a glyph it is typed, without one it rings, and a byte that
// starts no character is dropped, as the full screen's keyboard drops it.
void UnechoedLine::take_character_byte(char byte, std::string& echo) {
  if (!utf8_) {
    keep(std::string(1, byte), echo);
    return;
  }
  if (!character_.empty() && !is_continuation(byte)) {
    character_.clear();  // a broken character: what came of it is dropped
    take(byte, echo);
    return;
  }
  character_ += byte;
  const std::size_t length = character_length(character_[0]);
  if (length == 1) {
    character_.clear();
    return;
  }
  if (character_.size() < length) return;
  std::string whole;
  whole.swap(character_);
  if (cp437_byte(code_point(whole))) {
    keep(whole, echo);
  } else {
    echo += kBell;
  }
}

UnechoedLine::Step UnechoedLine::take_sequence_byte(char byte, std::string& echo) {
  sequence_ += byte;
  const KeyMatch match = match_escape(sequence_, {});
  if (match.status == KeyMatch::Status::Incomplete) return Step::Typing;
  // The byte that broke a sequence off (the sequence grows a byte at a time, so there is at
  // most one) is a key of its own.
  const std::string rest = sequence_.substr(match.length);
  sequence_.clear();
  // The keypad's digits and signs type their characters; its Enter ends the line.
  if (match.key.code == Key::Code::Char)
    keep(std::string(1, static_cast<char>(match.key.ch)), echo);
  if (match.key.code == Key::Code::Enter) return take('\r', echo);
  return rest.empty() ? Step::Typing : take(rest[0], echo);
}

void UnechoedLine::erase_last(std::string& echo) {
  std::size_t start = line_.size() - 1;
  while (start > 0 && line_.size() - start < 4 && is_continuation(line_[start])) --start;
  if (character_length(line_[start]) != line_.size() - start) start = line_.size() - 1;
  const std::string_view last = std::string_view(line_).substr(start);
  echo += last.size() > 1 && is_wide_character(code_point(last)) ? kWideRubOut : kRubOut;
  line_.erase(start);
}

}  // namespace mapdb
