#include "xy/planar_point.h"

#include <variant>

#include "services/input/number_grammar.h"
#include "services/input/text_input.h"

namespace mapdb {
void read_planar_point(TextInput& input, PlanarReading& point) {
  // Nearly every line: three plain decimals, taken at once. Below 10^18 they all fit a
  // 4-byte real, so no rounding raises and the order of errors cannot differ.
  if (input.take_plain_decimals(point.read.data(), point.read.size())) {
    for (std::size_t i = 0; i < point.read.size(); ++i)
      point.stored[i] = planar_value(point.read[i]);
    return;
  }
  for (std::size_t i = 0; i < point.read.size(); ++i) {
    point.read[i] = input.read_real8();
    point.stored[i] = planar_value(point.read[i]);
  }
}

}  // namespace mapdb
