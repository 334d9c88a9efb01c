#pragma once
// How xymapdb reads one point of a planar point file: three numbers, identifier, X and Y,
// each stored as a 4-byte real. mapdbpoints previews a file with the very same reading.

#include <array>
#include <vector>

#include "services/input/item_kind.h"
#include "services/input/number_grammar.h"

namespace mapdb {

class TextInput;

// A number of a point file as the data base stores it: the 8-byte value read, rounded to
// the nearest 4-byte real; 6 beyond the 4-byte range. The same rule as a 4-byte item read.
inline float planar_value(double read) {
  return deliver_real4(ScannedNumber{read, false, 0});
}

// One point: the numbers as read (8-byte) and as stored (4-byte), identifier, X, Y.
struct PlanarReading {
  std::array<double, 3> read{};
  std::array<float, 3> stored{};
};

// Reads the three numbers of a point. Each is read and rounded before the next is read, so
// errors come in the order of a read of three 4-byte items: 62 at the end of the file, 6 or
// 13 for a bad number.
void read_planar_point(TextInput& input, PlanarReading& point);

}  // namespace mapdb
