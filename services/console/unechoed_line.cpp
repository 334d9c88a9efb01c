#include "services/console/unechoed_line.h"

#include <string_view>

#include "services/console/key_decoder.h"

namespace mapdb {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kEndOfInput = '\x04';  // Ctrl-D
constexpr char kWordErase = '\x17';   // Ctrl-W
constexpr char kLineErase = '\x15';   // Ctrl-U
constexpr char kBell = '\a';
constexpr std::string_view kRubOut = "\b \b";

bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

// The bytes of the UTF-8 character that `lead` starts; 1 for any other byte.
std::size_t utf8_length(char lead) {
  const auto b = static_cast<unsigned char>(lead);
  if (b >= 0xc2 && b <= 0xdf) return 2;
  if (b >= 0xe0 && b <= 0xef) return 3;
  if (b >= 0xf0 && b <= 0xf4) return 4;
  return 1;
}

}  // namespace

UnechoedLine::Step UnechoedLine::take(char byte, std::string& echo) {
  if (!sequence_.empty() || byte == kEsc) return take_sequence_byte(byte, echo);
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
    default:
      // Control characters other than Tab show nothing, so they are not kept either.
      if (static_cast<unsigned char>(byte) >= 0x20 || byte == '\t') keep(byte, echo);
      return Step::Typing;
  }
}

std::string UnechoedLine::take_line() {
  std::string line;
  line.swap(line_);
  return line;
}

void UnechoedLine::keep(char byte, std::string& echo) {
  if (line_.size() >= limit_) {
    echo += kBell;
    return;
  }
  line_ += byte;
  echo += byte;
}

UnechoedLine::Step UnechoedLine::take_sequence_byte(char byte, std::string& echo) {
  sequence_ += byte;
  const KeyMatch match = match_escape(sequence_, {});
  if (match.status == KeyMatch::Status::Incomplete) return Step::Typing;
  // The byte that broke a sequence off (the sequence grows a byte at a time, so there is at
  // most one) is a key of its own.
  const std::string rest = sequence_.substr(match.length);
  sequence_.clear();
  return rest.empty() ? Step::Typing : take(rest[0], echo);
}

void UnechoedLine::erase_last(std::string& echo) {
  std::size_t start = line_.size() - 1;
  while (start > 0 && line_.size() - start < 4 && is_continuation(line_[start])) --start;
  if (utf8_length(line_[start]) != line_.size() - start) start = line_.size() - 1;
  line_.erase(start);
  echo += kRubOut;
}

}  // namespace mapdb
