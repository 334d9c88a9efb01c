#pragma once
// Cells in double quotes, as spreadsheets write CSV (RFC 4180): a cell that starts with a
// double quote runs to the next one that is not doubled, and "" inside it stands for one.

#include <optional>
#include <string>
#include <string_view>

namespace mapdb {

// The line with every quoted cell replaced by what it holds; nothing where no cell is
// quoted or a quoted cell does not end right before a separator (comma, semicolon, TAB) or
// the end of the line. A double quote inside a cell, such as a second mark, is left alone.
std::optional<std::string> unquote_cells(std::string_view line);

}  // namespace mapdb
