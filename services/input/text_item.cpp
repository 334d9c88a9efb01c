/*
 * Cuts one text item out of the caller's characters as a view, which the string form then copies,
 * so only the copy outlives those characters.
 */
#include "services/input/text_item.h"

namespace mapdb {

std::string_view text_item_view(std::string_view text, std::size_t* consumed, QuotedItem quoted) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '"') {
    const std::size_t start = i + 1;
    const std::size_t close =
        quoted == QuotedItem::ToEnd ? std::string_view::npos : text.find('"', start);
    if (close == std::string_view::npos) {
      if (consumed) *consumed = text.size();
      // A quote as the last character puts start at size(), which substr accepts, giving an empty
      // value.
      return text.substr(start);
    }
    if (consumed) *consumed = close + 1;
    return text.substr(start, close - start);
  }
  std::size_t stop = text.find(',', i);
  if (stop == std::string_view::npos) stop = text.size();
  // Leaves the comma out but counts the blanks cut below: "ab  ,c" consumes 4 and yields "ab".
  if (consumed) *consumed = stop;
  std::size_t last = stop;
  while (last > i && text[last - 1] == ' ') --last;
  return text.substr(i, last - i);
}

std::string text_item(std::string_view text, std::size_t* consumed) {
  return std::string(text_item_view(text, consumed));
}

}  // namespace mapdb
