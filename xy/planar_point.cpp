#include "xy/planar_point.h"

#include <variant>

#include "services/input/number_grammar.h"
#include "services/input/text_input.h"

namespace mapdb {
void read_planar_point(TextInput& input, PlanarReading& point) {
  for (std::size_t i = 0; i < point.read.size(); ++i) {
    point.read[i] = input.read_real8();
    point.stored[i] = planar_value(point.read[i]);
  }
}

void read_planar_point(TextInput& input, std::vector<ItemValue>& /*scratch*/,
                       PlanarReading& point) {
  read_planar_point(input, point);
}

}  // namespace mapdb
