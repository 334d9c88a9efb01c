#pragma once
// Item kinds and values of typed input, shared by the console's prompted entry and the item
// reads from text files.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace mapdb {

enum class ItemKind { Integer16, Real4, Real8, Text };

// One delivered value: std::int16_t, float, double or std::string, matching its ItemKind.
using ItemValue = std::variant<std::int16_t, float, double, std::string>;

// The ordered, non-empty list of item kinds that one entry or one read asks for.
using EntryForm = std::vector<ItemKind>;

}  // namespace mapdb
