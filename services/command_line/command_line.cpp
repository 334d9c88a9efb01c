#include "services/command_line/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "mapdb_version.h"

namespace mapdb {
namespace {

// getopt_long reports the long option it refuses through optopt; values from here up are the
// options' places in the table, apart from any short letter.
constexpr int kFirstLongValue = 256;

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

// The name part of a long option as given: "--form=csv" -> "form".
std::string long_name_given(const std::string& argument) {
  const std::string name = argument.substr(2);
  return name.substr(0, name.find('='));
}

// The message for an option getopt_long does not take. `argument` is the element it came from.
std::string refusal(const std::string& argument, std::span<const OptionSpec> options) {
  const std::string given = long_name_given(argument);
  std::string possibilities;
  for (const OptionSpec& option : options) {
    if (std::string(option.name).rfind(given, 0) == 0) {
      possibilities += " " + quoted(std::string("--") + option.name);
    }
  }
  if (possibilities.empty()) return "unrecognized option " + quoted(argument);
  return "option " + quoted(argument) + " is ambiguous; possibilities:" + possibilities;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments,
                               std::span<const OptionSpec> options) {
  // getopt_long reorders its array and keeps pointers into it: it works on copies.
  std::vector<std::string> words{"program"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // A leading ':' makes a missing value its own answer; the messages are made here.
  std::string letters = ":";
  std::vector<option> table;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const OptionSpec& spec = options[i];
    table.push_back({spec.name, spec.takes_value ? required_argument : no_argument, nullptr,
                     kFirstLongValue + static_cast<int>(i)});
    if (spec.letter != 0) letters += std::string(1, spec.letter) + (spec.takes_value ? ":" : "");
  }
  table.push_back({nullptr, 0, nullptr, 0});

  const auto spec_of = [&](int value) -> const OptionSpec* {
    if (value >= kFirstLongValue)
      return &options[static_cast<std::size_t>(value - kFirstLongValue)];
    for (const OptionSpec& spec : options) {
      if (spec.letter != 0 && spec.letter == value) return &spec;
    }
    return nullptr;
  };

  CommandLine line;
  optind = 0;  // a fresh start: getopt_long keeps its place between calls
  opterr = 0;
  const int argc = static_cast<int>(words.size());
  for (;;) {
    const int result = getopt_long(argc, argv.data(), letters.c_str(), table.data(), nullptr);
    if (result == -1) break;
    if (result == ':') {
      const OptionSpec* spec = spec_of(optopt);
      if (optopt >= kFirstLongValue) {
        // Some getopt_long (MinGW's) report a value given to an option that takes none here too.
        if (!spec->takes_value) {
          throw UsageError("option '--" + std::string(spec->name) + "' doesn't allow an argument");
        }
        throw UsageError("option '--" + std::string(spec->name) + "' requires an argument");
      }
      throw UsageError("option requires an argument -- " + quoted(std::string(1, optopt)));
    }
    if (result == '?') {
      if (optopt >= kFirstLongValue) {
        throw UsageError("option '--" + std::string(spec_of(optopt)->name) +
                         "' doesn't allow an argument");
      }
      if (optopt != 0) throw UsageError("invalid option -- " + quoted(std::string(1, optopt)));
      // An unknown or ambiguous long option: getopt_long has stepped past it.
      throw UsageError(refusal(argv[static_cast<std::size_t>(optind - 1)], options));
    }
    const OptionSpec* spec = spec_of(result);
    line.options.push_back({spec->name, spec->takes_value && optarg ? optarg : ""});
  }
  for (int i = optind; i < argc; ++i) line.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return line;
}

std::string version_text(const std::string& program) {
  return program +
         " (mapdb) " MAPDB_VERSION
         "\n"
         "Copyright (c) 2026 The mapdb developers, under the MIT License (no warranty).\n";
}

int refuse_command_line(const std::string& program, const UsageError& error, std::ostream& err) {
  err << program << ": " << error.what() << "\nTry '" << program
      << " --help' for more information.\n"
      << std::flush;
  return 2;
}

int answer_on_output(const std::string& program, const std::string& text, std::ostream& out,
                     std::ostream& err) {
  errno = 0;
  out << text << std::flush;
  if (out) return 0;
  const int error = errno;
  err << program << ": write error";
  if (error != 0) err << ": " << std::strerror(error);
  err << '\n' << std::flush;
  return 2;
}

}  // namespace mapdb
