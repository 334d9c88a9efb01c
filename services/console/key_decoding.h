#pragma once
// Keys as a terminal delivers them, decoded into the keys of line entry.

#include "services/console/key.h"

namespace mapdb {

// A typed character (not a function key): the control characters of the editing keys, Ctrl-C
// as the character of code 3, printable characters and the glyphs of the PC character set as
// their bytes; anything else is a key without a character.
Key decode_typed_char(char32_t ch) noexcept;

}  // namespace mapdb
