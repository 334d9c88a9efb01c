#pragma once
// The command line of the builders: the dialogue takes no arguments, so only --help and
// --version are understood; anything else is refused before the screen is touched.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace mapdb {

// The exit status when the arguments are handled here (0 after --help or --version, 2 with
// the usage on `err` for anything else); nothing when there are none and the dialogue runs.
std::optional<int> handle_builder_arguments(const std::string& program, const std::string& usage,
                                            const std::vector<std::string>& arguments,
                                            std::ostream& out, std::ostream& err);

}  // namespace mapdb
