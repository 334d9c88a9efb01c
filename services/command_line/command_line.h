#pragma once
// The command line of every program, in the GNU manner through getopt_long: long options and
// their unambiguous prefixes, "--name VALUE" and "--name=VALUE", short options, "--" ending the
// options, and operands anywhere among them.

#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace mapdb {

// An option a program understands: its long name (without "--"), its short letter or 0, and
// whether it takes a value.
struct OptionSpec {
  const char* name;
  char letter = 0;
  bool takes_value = false;
};

// An option as given, by its long name, with its value when it takes one.
struct GivenOption {
  std::string name;
  std::string value;
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> operands;
};

// A command line that does not fit; the message is one line, without the program's name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The arguments after the program's name. Throws UsageError for an unknown or ambiguous
// option, a missing value, or a value given to an option that takes none.
CommandLine parse_command_line(const std::vector<std::string>& arguments,
                               std::span<const OptionSpec> options);

// What --version shows: "PROGRAM (mapdb) VERSION" and the licence line.
std::string version_text(const std::string& program);

// Writes the refusal of a command line to `err`: "PROGRAM: MESSAGE" and the hint to --help.
// Returns the status of a wrong command line, 2.
int refuse_command_line(const std::string& program, const UsageError& error, std::ostream& err);

// Writes the answer to --help or --version to `out`. Returns 0, or 2 with a message on `err`
// when it cannot be written (a full disk, a closed pipe).
int answer_on_output(const std::string& program, const std::string& text, std::ostream& out,
                     std::ostream& err);

}  // namespace mapdb
