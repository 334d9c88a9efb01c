#pragma once
// geomapdb's run: map sheets given by their north-west corner in degrees, minutes, seconds
// and hemisphere letter, and point files of fixed-column point lines.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builder/map_builder.h"

namespace mapdb {

// Latitude and longitude in signed decimal degrees (north and east positive).
using LatLon = std::pair<double, double>;

class GeographicBuilder : public MapBuilder {
 public:
  explicit GeographicBuilder(Services& services);

  void setup_database() override;
  // Asks for one corner: degrees, minutes, seconds and letter of latitude, then longitude.
  LatLon enter_corner();
  // Whether the corner lies exactly on the grid of the sheet type's extents (types 1 to 4).
  static bool validate_sheet_corner(int map_type, const LatLon& corner);

 protected:
  bool read_point(TextInput& input, PointReading& point) override;

 private:
  int enter_map_type();
  CornerTable enter_corners(int map_type);

  std::vector<ItemValue> line_;
};

// Letters a..z made A..Z; everything else unchanged.
std::string to_upper_ascii(std::string_view text);
// 1 when the text is empty or holds a character that is not a digit; otherwise 0.
int check_identifier_digits(std::string_view text);
// sign x (|degrees| + |minutes| / 60 + |seconds| / 3600), summed in that order with 64-bit
// significand intermediates and rounded to an 8-byte real only at the end.
double dms_to_degrees(double sign, double degrees, double minutes, double seconds);

}  // namespace mapdb
