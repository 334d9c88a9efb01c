#pragma once
// The glyphs of the classic PC text-mode character set (code page 437): every byte of a
// screen cell shows as one character, control bytes and bytes above 127 included.

#include <optional>

namespace mapdb {

// The Unicode code point that shows the byte.
char32_t cp437_glyph(unsigned char byte) noexcept;

// The byte whose glyph is the code point (a key typed as a wide character), if any.
std::optional<unsigned char> cp437_byte(char32_t glyph) noexcept;

}  // namespace mapdb
