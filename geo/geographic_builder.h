#pragma once
// geomapdb's run: map sheets given by their north-west corner in degrees, minutes, seconds
// and hemisphere letter, and point files of fixed-column point lines.

#include <vector>

#include "builder/map_builder.h"
#include "geo/sheet_types.h"

namespace mapdb {

class GeographicBuilder : public MapBuilder {
 public:
  explicit GeographicBuilder(Services& services);

  void setup_database() override;
  // Asks for one corner: degrees, minutes, seconds and letter of latitude, then longitude.
  LatLon enter_corner();

 protected:
  bool read_point(TextInput& input, PointReading& point) override;

 private:
  int enter_map_type();
  CornerTable enter_corners(int map_type);
};

}  // namespace mapdb
