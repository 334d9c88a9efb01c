#include "builder/program_arguments.h"

#include <iostream>
#include <ostream>

#include "mapdb_version.h"
#include "services/program_end.h"

namespace mapdb {

std::optional<int> handle_builder_arguments(const std::string& program, const std::string& usage,
                                            const std::vector<std::string>& arguments,
                                            std::ostream& out, std::ostream& err) {
  if (arguments.empty()) return std::nullopt;
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    out << usage << std::flush;
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    out << program << ' ' << MAPDB_VERSION << '\n' << std::flush;
    return 0;
  }
  err << program << ": unexpected argument '" << arguments[0] << "'\n\n" << usage << std::flush;
  return 2;
}

int builder_main(int argc, char** argv, const std::string& program, const std::string& usage,
                 const std::string& module_name, const std::function<void(Services&)>& body) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status =
          handle_builder_arguments(program, usage, arguments, std::cout, std::cerr)) {
    return *status;
  }
  program_main(module_name, body);
}

}  // namespace mapdb
