/*
 * Maps one character to one key and keeps no state: a switch picks out the editing controls, then
 * other codes from 32 up go through a glyph lookup.
 */
#include "services/console/key_decoding.h"

#include <optional>

#include "services/console/terminal_glyphs.h"

namespace mapdb {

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
    case 0x03:
      return Key::character(0x03);
    default:
      break;
  }
  // Has to follow the switch, since Enter, Tab and Esc are below 32 too; Ctrl-A (1) ends here.
  if (ch < 32) return Key::of(Key::Code::Other);
  const std::optional<unsigned char> byte = cp437_byte(ch);
  return byte ? Key::character(*byte) : Key::of(Key::Code::Other);
}

}  // namespace mapdb
