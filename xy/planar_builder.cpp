/*
 * Supplies the planar parts of a map build: the opening dialogue and the reading of one point. The
 * dialogue asks for the title, then for a corner option, and the option decides how many corner
 * prompts follow; the finished corner table starts the fill. Points are read through
 * read_planar_point and handed on in their stored 4-byte form.
 */
#include "xy/planar_builder.h"

#include <algorithm>
#include <array>
#include <string>

#include "services/input/text_input.h"
#include "services/input/text_services.h"
#include "services/services.h"
#include "xy/planar_point.h"

namespace mapdb {
namespace {

// enter_corner takes both values out with std::get<float>, so the two kinds must stay Real4.
const EntryForm kCornerForm{ItemKind::Real4, ItemKind::Real4};

// The numbers in these texts must agree with the range tested in enter_option and the cases in
// enter_corners.
constexpr std::array<std::string_view, 3> kOptionTexts{
    " 1 - SPECIFY UPPER RIGHT CORNER(X,Y)", " 2 - SPECIFY LOWER LEFT(X,Y), UPPER RIGHT(X,Y)",
    " 3 - ALL FOUR CORNERS"};

}  // namespace

PlanarBuilder::PlanarBuilder(Services& services) : MapBuilder(services, MapVariant::Planar) {}

void PlanarBuilder::setup_database() {
  // When no data base was opened, nothing more is asked and the fill is not started.
  if (!open_named_database()) return;
  const std::string title = ask_title();
  const int option = enter_option();
  const CornerTable corners = enter_corners(option);
  fill_.start(title, corners);
}

int PlanarBuilder::enter_option() {
  Console& console = services_.console;
  for (;;) {
    console.print_text("OPTIONAL METHODS FOR SPECIFYING DATA BASE CORNERS ", PrintEnd::EndLine);
    for (std::string_view text : kOptionTexts) {
      console.print_text(blanks(10) + std::string(text), PrintEnd::EndLine);
    }
    console.print_text("", PrintEnd::EndLine);
    const int option = console.prompted_integer("ENTER OPTION: ");
    if (option >= 1 && option <= 3) return option;
    // The message goes to row 25, below the menu, and the screen is cleared after the key so that
    // the menu is printed afresh.
    console.move_cursor(25, 1);
    console.print_text("INVALID OPTION - HIT ANY KEY TO RETRY", PrintEnd::Stay);
    console.wait_key();
    console.clear_screen();
  }
}

std::pair<double, double> PlanarBuilder::enter_corner(std::string_view prompt) {
  // A corner the data base cannot hold is refused at the prompt like an overflowing reply.
  const std::vector<ItemValue> values = services_.console.prompted_entry_checked(
      prompt, kCornerForm, [](const std::vector<ItemValue>& v) {
        check_encodable(std::get<float>(v[0]));
        check_encodable(std::get<float>(v[1]));
      });
  return {std::get<float>(values[0]), std::get<float>(values[1])};
}

// The table's order is upper left, lower left, lower right, upper right, whichever option was
// chosen.
CornerTable PlanarBuilder::enter_corners(int option) {
  CornerTable corners{};
  switch (option) {
    case 1: {
      const auto [x, y] = enter_corner("ENTER UPPER RIGHT CORNER (X,Y): ");
      // The lower left corner is the origin: a reply of 100,50 gives (0,50), (0,0), (100,0),
      // (100,50).
      corners = {{{0.0, y}, {0.0, 0.0}, {x, 0.0}, {x, y}}};
      break;
    }
    case 2: {
      const auto [x1, y1] = enter_corner("ENTER LOWER LEFT CORNER (X,Y): ");
      const auto [x2, y2] = enter_corner("ENTER UPPER RIGHT CORNER (X,Y): ");
      // Corners 10,20 and 110,70 give (10,70), (10,20), (110,20), (110,70).
      corners = {{{x1, y2}, {x1, y1}, {x2, y1}, {x2, y2}}};
      break;
    }
    default:
      corners[0] = enter_corner("ENTER UPPER LEFT CORNER (X,Y):  ");
      corners[1] = enter_corner("ENTER LOWER LEFT CORNER (X,Y):  ");
      corners[2] = enter_corner("ENTER LOWER RIGHT CORNER (X,Y): ");
      corners[3] = enter_corner("ENTER UPPER RIGHT CORNER (X,Y): ");
      break;
  }
  return corners;
}

bool PlanarBuilder::read_point(TextInput& input, PointReading& point) {
  read_planar_point(input, reading_);
  // The rounded values are passed on, not the 8-byte ones read: an identifier of 16777217 arrives
  // as 16777216, the nearest 4-byte real.
  point.identifier = reading_.stored[0];
  point.latitude_or_x = reading_.stored[1];
  point.longitude_or_y = reading_.stored[2];
  return true;
}

}  // namespace mapdb
