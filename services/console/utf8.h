#pragma once
// The shape of UTF-8, as the terminal's keys and the replies read in a UTF-8 locale need it:
// how long a character is from its first byte, and which bytes may follow that byte.

#include <cstddef>

namespace mapdb {

// How many bytes the UTF-8 character that starts with `lead` has: 1 for ASCII, 2 to 4, and 0
// for a byte that starts no character.
constexpr std::size_t utf8_length(unsigned char lead) noexcept {
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

// Whether `b` may stand at position `at` (1 to 3) of the character that `lead` starts: no
// overlong forms, no surrogates, nothing above U+10FFFF.
constexpr bool utf8_continues(unsigned char lead, std::size_t at, unsigned char b) noexcept {
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (at == 1) {
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  }
  return b >= low && b <= high;
}

}  // namespace mapdb
