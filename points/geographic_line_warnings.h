#pragma once
// Warnings about an accepted geographic point line: columns that hold what the fixed layout
// does not expect there, minutes or seconds of 60 or more, angles beyond 90 or 180 degrees,
// hemisphere letters other than N/S and E/W.

#include <string>
#include <string_view>
#include <vector>

namespace mapdb {

struct GeographicPoint;

// The warnings about a line the builder accepts, and whose point it gives.
void geographic_line_warnings(std::string_view line, const GeographicPoint& point,
                              std::vector<std::string>& warnings);
// The same for a line not yet converted: nothing for a line the builder drops or stops at.
void geographic_line_warnings(std::string_view line, std::vector<std::string>& warnings);

}  // namespace mapdb
