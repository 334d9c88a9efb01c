/*
 * Reduces a warning to its kind and counts the warned lines under it. warning_kind copies the text
 * before the first ": " with quoted texts and varying numbers cut to dots, and note looks the
 * result up in index_, whose values are positions in kinds_. Kinds are only appended, so those
 * positions stay right.
 */
#include "points/warning_kinds.h"

namespace mapdb {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A number of the message that varies with the line: one with a decimal point or sign, or of
// three digits or more (column numbers and counts of digits stay).
bool varies(std::string_view number) {
  std::size_t digits = 0;
  for (char c : number) digits += is_digit(c) ? 1 : 0;
  return digits >= 3 || number.find('.') != std::string_view::npos ||
         number.find('-') != std::string_view::npos;
}

}  // namespace

std::string warning_kind(std::string_view warning) {
  const std::size_t colon = warning.find(": ");
  const std::string_view head = warning.substr(0, colon);
  std::string out;
  std::size_t i = 0;
  while (i < head.size()) {
    const char c = head[i];
    if (c == '"') {
      const std::size_t end = head.find('"', i + 1);
      out += "\"...\"";
      i = end == std::string_view::npos ? head.size() : end + 1;
      continue;
    }
    const bool starts_number =
        is_digit(c) || ((c == '-' || c == '.') && i + 1 < head.size() && is_digit(head[i + 1]) &&
                        (i == 0 || head[i - 1] == ' '));
    if (starts_number && (i == 0 || !is_digit(head[i - 1]))) {
      std::size_t end = i + 1;
      // A '-' inside belongs to the number only after a leading '-': "-71-30" becomes "..." as one
      // number, while "1-80" stays as it is.
      while (end < head.size() && (is_digit(head[end]) || head[end] == '.' ||
                                   (head[end] == '-' && end + 1 < head.size() &&
                                    is_digit(head[end + 1]) && head[i] == '-'))) {
        ++end;
      }
      if (end > i && head[end - 1] == '.') --end;  // a full stop
      const std::string_view number = head.substr(i, end - i);
      out += varies(number) ? std::string("...") : std::string(number);
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::uint64_t WarningKinds::note(const std::string& warning, std::uint64_t line) {
  std::string kind = warning_kind(warning);
  auto it = index_.find(kind);
  if (it == index_.end()) {
    // Past the limit only new kinds are pooled; known ones still count under their own text. The
    // pool itself becomes one more entry the first time.
    if (kinds_.size() >= kMostKinds) kind = "warnings of other kinds";
    it = index_.find(kind);
    if (it == index_.end()) {
      it = index_.emplace(kind, kinds_.size()).first;
      kinds_.push_back(Kind{kind, 0, {}});
    }
  }
  // Taken after push_back, which may move the elements.
  Kind& k = kinds_[it->second];
  ++k.count;
  if (k.first_lines.size() < kFirstLines) k.first_lines.push_back(line);
  return k.count;
}

}  // namespace mapdb
