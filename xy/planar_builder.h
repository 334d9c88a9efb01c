#pragma once
// xymapdb's run: corners given by one of three options, and point files of identifier, X
// and Y.

#include <vector>

#include "builder/map_builder.h"
#include "xy/planar_point.h"

namespace mapdb {

class PlanarBuilder : public MapBuilder {
 public:
  explicit PlanarBuilder(Services& services);

  void setup_database() override;

 protected:
  bool read_point(TextInput& input, PointReading& point) override;

 private:
  int enter_option();
  CornerTable enter_corners(int option);
  // One corner prompt: X, then Y.
  std::pair<double, double> enter_corner(std::string_view prompt);

  PlanarReading reading_;
};

}  // namespace mapdb
