/*
 * Takes the double quotes off the quoted cells of one line in a single pass from left to right.
 * Separators, blanks around the cells and unquoted cells are copied as they stand, and the first
 * malformed quoted cell gives up the whole line.
 */
#include "points/quoted_cells.h"

namespace mapdb {
namespace {

bool is_cell_separator(char c) {
  return c == ',' || c == ';' || c == '\t';
}

}  // namespace

std::optional<std::string> unquote_cells(std::string_view line) {
  std::string out;
  bool any = false;
  std::size_t i = 0;
  bool cell_start = true;  // only blanks since the line's start or the last separator
  while (i < line.size()) {
    if (!cell_start || line[i] != '"') {
      cell_start = is_cell_separator(line[i]) || (cell_start && line[i] == ' ');
      out += line[i++];
      continue;
    }
    ++i;  // the opening quote
    for (;;) {
      if (i >= line.size()) return std::nullopt;  // no closing quote
      if (line[i] == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          out += '"';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      out += line[i++];
    }
    while (i < line.size() && line[i] == ' ') out += line[i++];
    // A blank after "12" is kept and passes, but "12"x refuses the line.
    if (i < line.size() && !is_cell_separator(line[i])) return std::nullopt;
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

}  // namespace mapdb
