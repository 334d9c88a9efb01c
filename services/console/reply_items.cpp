/*
 * Walks the reply once from left to right, each item's scanner telling how far to advance, and
 * stops at the first mismatch with the form.
 */
#include "services/console/reply_items.h"

#include <cstddef>

#include "services/input/number_grammar.h"
#include "services/input/text_item.h"

namespace mapdb {
namespace {

bool is_gap(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

bool parse_reply(std::string_view reply, const EntryForm& form, std::vector<ItemValue>& values) {
  // After false or a raise, the items read before the failure stay in `values`.
  values.clear();
  std::size_t pos = 0;
  for (std::size_t i = 0; i < form.size(); ++i) {
    const std::string_view rest = reply.substr(pos);
    std::size_t used = 0;
    if (form[i] == ItemKind::Text) {
      values.emplace_back(text_item(rest, &used));
    } else {
      const ScannedNumber number = scan_number(rest);
      values.push_back(deliver_number(number, form[i]));
      used = number.length;
    }
    pos += used;
    while (pos < reply.size() && is_gap(reply[pos])) ++pos;
    if (i + 1 < form.size()) {
      if (pos == reply.size() || reply[pos] != ',') return false;
      // A comma may end the reply: `pos` then equals its size, which substr accepts, giving the
      // next item empty text.
      ++pos;
    } else if (pos != reply.size()) {
      return false;
    }
  }
  return true;
}

}  // namespace mapdb
