#include "xy/planar_point.h"

#include <variant>

#include "services/input/number_grammar.h"
#include "services/input/text_input.h"

namespace mapdb {
namespace {

const EntryForm kOneReal8{ItemKind::Real8};

}  // namespace

float planar_value(double read) {
  return std::get<float>(deliver_number(ScannedNumber{read, false, 0}, ItemKind::Real4));
}

void read_planar_point(TextInput& input, std::vector<ItemValue>& scratch, PlanarReading& point) {
  for (std::size_t i = 0; i < point.read.size(); ++i) {
    input.read_items(kOneReal8, scratch);
    point.read[i] = std::get<double>(scratch[0]);
    point.stored[i] = planar_value(point.read[i]);
  }
}

}  // namespace mapdb
