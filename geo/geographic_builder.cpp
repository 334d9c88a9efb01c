/*
 * Builds a data base of the geographic variant from answers at the console and from fixed-column
 * point lines. The setup dialogue settles the name, title, map type and corners in that order,
 * then starts the fill with the title and corners. The map type decides how corners are had: four
 * typed ones for kOtherMapType, otherwise a north-west corner from which the rest are derived.
 * Typed corners and point lines get their signed decimal degrees from the same conversion
 * functions.
 */
#include "geo/geographic_builder.h"

#include <algorithm>

#include "geo/point_line.h"
#include "geo/sheet_types.h"
#include "services/errors/runtime_error.h"
#include "services/input/number_grammar.h"
#include "services/input/text_input.h"
#include "services/input/text_services.h"
#include "services/services.h"

namespace mapdb {
namespace {

// Two groups of degrees, minutes, seconds and letter: items 0 to 3 are the latitude, 4 to 7 the
// longitude. enter_corner reads the items by these positions and types, so a change here must be
// made there too.
const EntryForm kCornerForm{ItemKind::Real8, ItemKind::Real8, ItemKind::Real8, ItemKind::Text,
                            ItemKind::Real8, ItemKind::Real8, ItemKind::Real8, ItemKind::Text};

}  // namespace

GeographicBuilder::GeographicBuilder(Services& services)
    : MapBuilder(services, MapVariant::Geographic) {}

void GeographicBuilder::setup_database() {
  // Without an open data base nothing more is asked and the fill is not started.
  if (!open_named_database()) return;
  const std::string title = ask_title();
  const int map_type = enter_map_type();
  const CornerTable corners = enter_corners(map_type);
  fill_.start(title, corners);
}

int GeographicBuilder::enter_map_type() {
  Console& console = services_.console;
  for (;;) {
    console.print_text("TYPES OF MAPS", PrintEnd::EndLine);
    console.print_text("", PrintEnd::EndLine);
    for (int type = kFirstMapType; type <= kOtherMapType; ++type) {
      console.print_text(integer_to_text(static_cast<std::int16_t>(type)) + " - " +
                             std::string(map_type_name(type)),
                         PrintEnd::EndLine);
    }
    console.print_text("", PrintEnd::EndLine);
    const int map_type = console.prompted_integer("ENTER TYPE: ");
    // Only a type from the menu leaves the loop, so enter_corners never sees another; any other
    // number shows the message, waits for a key and prints the menu again.
    if (map_type >= kFirstMapType && map_type <= kOtherMapType) return map_type;
    console.move_cursor(25, 1);
    console.print_text("INVALID TYPE OF MAP - HIT ANY KEY TO CONTINUE", PrintEnd::Stay);
    console.wait_key();
  }
}

// The table's order is north-west, south-west, south-east, north-east, counter-clockwise around
// the sheet. A corner that does not suit its map type is asked for again, without going back to
// the choice of type.
CornerTable GeographicBuilder::enter_corners(int map_type) {
  Console& console = services_.console;
  for (;;) {
    console.print_text("ENTER LAT/LON OF NORTHWEST CORNER", PrintEnd::EndLine);
    const LatLon north_west = enter_corner();
    // This type has no sheet check: the four corners are taken as typed.
    if (map_type == kOtherMapType) {
      CornerTable corners{};
      corners[0] = north_west;
      console.print_text("ENTER LAT/LON OF SOUTHWEST CORNER", PrintEnd::EndLine);
      corners[1] = enter_corner();
      console.print_text("ENTER LAT/LON OF SOUTHEAST CORNER", PrintEnd::EndLine);
      corners[2] = enter_corner();
      console.print_text("ENTER LAT/LON OF NORTHEAST CORNER", PrintEnd::EndLine);
      corners[3] = enter_corner();
      return corners;
    }
    // The check must come first, so that corners are derived only from a north-west corner that
    // suits the type.
    if (validate_sheet_corner(map_type, north_west)) {
      return derive_sheet_corners(map_type, north_west);
    }
    console.print_text("INVALID COORDINATE FOR THIS TYPE OF MAP", PrintEnd::EndLine);
    console.print_text("CHECK AND RE-ENTER", PrintEnd::EndLine);
  }
}

LatLon GeographicBuilder::enter_corner() {
  LatLon corner;
  // A corner the data base cannot hold is refused at the prompt like an overflowing reply.
  services_.console.prompted_entry_checked(
      "DD,MM,SS,C,DDD,MM,SS,C: ", kCornerForm, [&](const std::vector<ItemValue>& v) {
        // The letter alone gives the sign, as dms_to_degrees takes the size of each number:
        // 45,30,36,N gives 45 + 0.5 + 0.01 = 45.51, and 122,15,0,W gives -122.25. A letter other
        // than N or E counts as south or west.
        corner.first =
            dms_to_degrees(latitude_sign(std::get<std::string>(v[3])), std::get<double>(v[0]),
                           std::get<double>(v[1]), std::get<double>(v[2]));
        corner.second =
            dms_to_degrees(longitude_sign(std::get<std::string>(v[7])), std::get<double>(v[4]),
                           std::get<double>(v[5]), std::get<double>(v[6]));
        check_encodable(corner.first);
        check_encodable(corner.second);
      });
  return corner;
}

bool GeographicBuilder::read_point(TextInput& input, PointReading& point) {
  // Only the columns of a point line are read: a longer line is not held whole.
  const std::optional<GeographicPoint> converted =
      convert_point_line(input.read_text(kLastPointLineColumn));
  // A line whose first five characters are not all digits, such as "12A45", gives no point, and
  // `point` is left as it was.
  if (!converted) return false;
  point.identifier = converted->identifier;
  point.latitude_or_x = converted->latitude;
  point.longitude_or_y = converted->longitude;
  return true;
}

}  // namespace mapdb
