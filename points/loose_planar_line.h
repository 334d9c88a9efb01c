#pragma once
// Planar point lines as typed: three numbers, identifier, X and Y, separated by blanks, TABs
// or commas. A line of three plain numbers is written with commas between them and its
// numbers as they stand; a line that seems to use decimal commas is named, never guessed.

#include <string>
#include <string_view>

namespace mapdb {

struct LoosePlanarReading {
  bool read = false;   // three plain numbers (or nothing at all)
  std::string reason;  // why not, when not: also the first message about such a line
  std::string fixed;   // the numbers as typed, with commas between them
};

// Reads one line, without its line end.
LoosePlanarReading read_loose_planar_line(std::string_view line);

}  // namespace mapdb
