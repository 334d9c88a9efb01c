#pragma once
// What the console's screen model shows, as text a test compares.

#include <string>

#include "services/console/console.h"

namespace mapdb::testing {

// The text of a screen row (1-based) without its trailing blanks.
inline std::string trimmed_row(const Console& console, int row) {
  std::string text = console.screen().row_text(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace mapdb::testing
