#pragma once
// The text-item rule: what one Text item takes, of a typed reply or of the characters a file
// item collected.

#include <cstddef>
#include <string>
#include <string_view>

namespace mapdb {

// Where a value that starts with a double quote ends: at the next double quote (a typed
// reply), or at the end of the text (a file item, whose collection already stopped at the
// closing quote).
enum class QuotedItem { ToNextQuote, ToEnd };

// Leading blanks, TABs and line feeds dropped; a leading double quote takes everything after it
// up to the next double quote (or the end); otherwise the item runs to the next comma and
// trailing blanks are cut. `consumed` receives the characters the item took, up to where the
// rule stopped (the closing quote included), so the keyboard can check what follows. The
// value is always one stretch of `text`.
std::string_view text_item_view(std::string_view text, std::size_t* consumed = nullptr,
                                QuotedItem quoted = QuotedItem::ToNextQuote);
// The same item as a string of its own.
std::string text_item(std::string_view text, std::size_t* consumed = nullptr);

}  // namespace mapdb
