#pragma once
// The text-item rule of a typed reply: what one Text item of a prompted entry takes.

#include <cstddef>
#include <string>
#include <string_view>

namespace mapdb {

// Leading blanks, TABs and line feeds dropped; a leading double quote takes everything after it
// up to the next double quote (or the end); otherwise the item runs to the next comma and
// trailing blanks are cut. `consumed` receives the characters the item took, up to where the
// rule stopped (the closing quote included), so the keyboard can check what follows.
std::string text_item(std::string_view text, std::size_t* consumed = nullptr);
// The same item as a view into `text` (the value is always one stretch of it).
std::string_view text_item_view(std::string_view text, std::size_t* consumed = nullptr);

}  // namespace mapdb
