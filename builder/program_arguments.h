#pragma once
// The command line of the builders: the dialogue takes no arguments, so only --help and
// --version are understood; anything else is refused before the screen is touched.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace mapdb {

// The exit status when the arguments are handled here (0 after --help or --version, 2 for
// anything else, with a message on `err`); nothing when there are none and the dialogue runs.
std::optional<int> handle_builder_arguments(const std::string& program, const std::string& usage,
                                            const std::vector<std::string>& arguments,
                                            std::ostream& out, std::ostream& err);

struct Services;

// The whole life of a builder: its command line, then (with no arguments) the dialogue run
// by program_main under the module name. `program` is the command's name, `usage` its --help.
int builder_main(int argc, char** argv, const std::string& program, const std::string& usage,
                 const std::string& module_name, const std::function<void(Services&)>& body);

}  // namespace mapdb
