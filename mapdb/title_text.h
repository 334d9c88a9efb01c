#pragma once
// The title record's text: one byte a character in the PC character set, every byte shown as
// one glyph, as the console shows it.

#include <optional>
#include <string>
#include <string_view>

namespace mapdb {

// The title's bytes in UTF-8: printable ASCII as it is, every other byte as the glyph the
// console shows for it.
std::string title_text(std::string_view bytes);

// The byte whose glyph is the code point, if the character set has one.
std::optional<unsigned char> title_byte(char32_t glyph) noexcept;

}  // namespace mapdb
