/*
 * Converts between title bytes and Unicode through the console's glyph table, one character at a
 * time in either direction.
 */
#include "mapdb/title_text.h"

#include "services/console/terminal_glyphs.h"

namespace mapdb {
namespace {

// Writes at most three bytes, so c must not exceed 0xFFFF: 0x2592 becomes E2 96 92.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string title_text(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Where char is signed, byte 0x80 would otherwise be negative.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      append_utf8(out, cp437_glyph(byte));  // every glyph lies in the basic plane
    }
  }
  return out;
}

std::optional<unsigned char> title_byte(char32_t glyph) noexcept {
  return cp437_byte(glyph);
}

}  // namespace mapdb
