#pragma once
// The small text services of the dialogues. Texts are byte strings, one character a byte.

#include <string>
#include <string_view>

namespace mapdb {

// True exactly when both texts have the same bytes.
bool text_equal(std::string_view a, std::string_view b) noexcept;
// Position (1-based) of the first match of pattern in text from start on; 0 when none.
// An empty pattern gives start while start is not past the end of the text. 5 for start < 1.
int find_text(int start, std::string_view text, std::string_view pattern);
// a..z made A..Z; every other byte unchanged.
std::string upper_text(std::string_view text);
// n blanks; 5 for a negative n.
std::string blanks(int n);

}  // namespace mapdb
