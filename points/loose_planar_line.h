#pragma once
// Planar point lines as typed: three numbers, identifier, X and Y, separated by blanks, TABs,
// commas or (as European spreadsheets save CSV) semicolons, perhaps in double quotes. A line
// of three plain numbers is written with commas between them and its numbers as they stand;
// decimal commas are read only in a line separated by semicolons whose numbers all agree,
// and named, never guessed, elsewhere.

#include <string>
#include <string_view>

namespace mapdb {

struct LoosePlanarReading {
  bool read = false;   // three plain numbers (or nothing at all)
  std::string reason;  // why not, when not: also the first message about such a line
  std::string fixed;   // the numbers as typed (decimal commas as points), commas between
  // Where xymapdb misreads the line as typed (semicolons, decimal commas, quotes): what stands
  // there and what to write instead; empty where it reads the line right.
  std::string slip;
  std::string note;  // columns dropped
};

// Reads one line, without its line end. With `drop_extra_columns`, columns after the third
// number are dropped (and noted) where they cannot be further points.
LoosePlanarReading read_loose_planar_line(std::string_view line, bool drop_extra_columns = false);

}  // namespace mapdb
