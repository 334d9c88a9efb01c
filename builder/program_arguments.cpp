/*
 * Decides from the command line whether a builder ends at once with an exit status or goes on to
 * its dialogue. builder_main copies the arguments into strings and passes them to
 * handle_builder_arguments; program_main is reached only when that call hands back no status.
 */
#include "builder/program_arguments.h"

#include <iostream>
#include <ostream>

#include "services/command_line/command_line.h"
#include "services/program_end.h"

namespace mapdb {

std::optional<int> handle_builder_arguments(const std::string& program, const std::string& usage,
                                            const std::vector<std::string>& arguments,
                                            std::ostream& out, std::ostream& err) {
  if (arguments.empty()) return std::nullopt;
  static constexpr OptionSpec kOptions[] = {{"help", 'h'}, {"version"}};
  try {
    const CommandLine line = parse_command_line(arguments, kOptions);
    // Operands are refused before any option is answered, so "--help NAME" gives the refusal and
    // not the help text.
    if (!line.operands.empty()) {
      throw UsageError("unexpected argument '" + line.operands[0] +
                       "': the data base is named in the dialogue");
    }
    if (line.options.empty()) return std::nullopt;  // only "--": the dialogue runs
    // The first of --help and --version answers.
    if (line.options.front().name == "help") return answer_on_output(program, usage, out, err);
    return answer_on_output(program, version_text(program), out, err);
  } catch (const UsageError& error) {
    return refuse_command_line(program, error, err);
  }
}

int builder_main(int argc, char** argv, const std::string& program, const std::string& usage,
                 const std::string& module_name, const std::function<void(Services&)>& body) {
  // With an argc of 0 both ends of the range are argv, which gives an empty vector rather than a
  // range that starts past its end.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (const auto status =
          handle_builder_arguments(program, usage, arguments, std::cout, std::cerr)) {
    return *status;
  }
  program_main(module_name, body);
}

}  // namespace mapdb
