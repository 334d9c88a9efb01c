#pragma once
// The last step of reading a loose geographic point line: where the line as typed first
// leaves the fixed columns, and what to type instead. Internal to the loose reading.

#include <string>
#include <string_view>

#include "points/loose_angles.h"

namespace mapdb::loose {

// The first place where the typed line leaves the fixed columns of `fixed`, the line the
// reading writes; empty where it stands in them (letters in either case).
std::string find_slip(std::string_view line, const Reading& r, std::string_view fixed);

}  // namespace mapdb::loose
