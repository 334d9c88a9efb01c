#pragma once
// A reply line of a prompted entry split into the items of its form.

#include <string_view>
#include <vector>

#include "services/input/item_kind.h"

namespace mapdb {

// Parses the whole reply into `values`, one per item of the form, separated by commas; false
// when the reply does not fit the form. Raises 6 or 13 for an item that overflows or has a bad
// type suffix.
bool parse_reply(std::string_view reply, const EntryForm& form, std::vector<ItemValue>& values);

}  // namespace mapdb
