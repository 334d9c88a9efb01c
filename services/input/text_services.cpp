/*
 * Byte-wise comparison, search, capitals and padding for texts, turning the callers' 1-based
 * positions into the library's 0-based offsets and back. A start or count below its range raises a
 * runtime error before any conversion to an unsigned size.
 */
#include "services/input/text_services.h"

#include "services/errors/runtime_error.h"

namespace mapdb {

bool text_equal(std::string_view a, std::string_view b) noexcept {
  return a == b;
}

int find_text(int start, std::string_view text, std::string_view pattern) {
  if (start < 1) raise_runtime_error(err::kIllegalFunctionCall);
  const auto from = static_cast<std::size_t>(start - 1);
  // An empty text has no position to give, not even for an empty pattern.
  if (text.empty() || from >= text.size()) return 0;
  // Looking for "AB" in "ABAB" from start 2 searches from offset 1, finds offset 2 and returns 3.
  const std::size_t found = text.find(pattern, from);
  return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

std::string upper_text(std::string_view text) {
  std::string upper(text);
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - ('a' - 'A'));
  }
  return upper;
}

std::string blanks(int n) {
  if (n < 0) raise_runtime_error(err::kIllegalFunctionCall);
  return std::string(static_cast<std::size_t>(n), ' ');
}

}  // namespace mapdb
