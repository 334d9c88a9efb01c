#pragma once
// Geographic point lines as they are often typed: the fields separated by blanks, TABs,
// commas, semicolons or colons, degree, minute and second marks, the hemisphere letter before
// or after its numbers (or the sign of decimal degrees), short or right-aligned identifiers,
// seconds without decimals or with more than three, cells in double quotes. Such a line is
// read only where one reading alone is possible, and written out in the fixed columns
// geomapdb reads; the check also uses the reading to say where a line leaves the fixed
// columns and what to type instead.

#include <cstddef>
#include <string>
#include <string_view>

namespace mapdb {

struct LooseOptions {
  // Columns after the longitude (an elevation, a date) are dropped, and the drop noted,
  // instead of leaving the line as it is.
  bool drop_extra_columns = false;
};

struct LooseReading {
  bool read = false;     // one reading alone is possible, and it fits the fixed columns
  std::string reason;    // why not, when not
  bool telling = false;  // the reason names the field at fault, in a line read into fields
  std::string fixed;     // the line in the fixed columns (32 characters)
  // What the fixed line changes beyond the form: values rounded to the fixed columns'
  // 0.001 seconds (what moved, and by how much), columns dropped.
  std::string rounding;
  // Where the typed line first leaves the fixed columns: what stands there and what to type
  // instead; empty when the line stands in them already (letters in either case).
  std::string slip;
};

// Reads one line (without its line end and without a byte-order mark), columns counted as
// the builder counts them: from its first character after leading blanks and TABs.
LooseReading read_loose_point_line(std::string_view line, const LooseOptions& options = {});

// What a line is made of as the loose reading splits it, whether or not one reading alone
// is possible: telling a geographic file from a planar one asks no more.
struct LooseShape {
  bool split = false;  // it starts with a digit and holds only numbers, marks, letters
  std::size_t numbers = 0;
  std::size_t letters = 0;  // hemisphere letters
  std::size_t marks = 0;    // degree, minute and second marks
};

LooseShape loose_point_shape(std::string_view line);

}  // namespace mapdb
