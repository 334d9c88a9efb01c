// The shared command line: GNU long options with prefixes, values in both spellings, operands
// among the options, and one-line refusals as getopt_long's own messages word them.

#include "services/command_line/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace mapdb {
namespace {

// Two options share the prefix "ver", so "--ver" is ambiguous and "--vers" is not.
constexpr OptionSpec kOptions[] = {
    {"format", 'f', true}, {"help", 'h'}, {"verbose"}, {"version"}, {"xy"}};

// The options as "name=value" (or "name") and the operands, in one line.
std::string parsed(const std::vector<std::string>& arguments) {
  const CommandLine line = parse_command_line(arguments, kOptions);
  std::string text;
  for (const GivenOption& option : line.options) {
    text += option.name + (option.value.empty() ? "" : "=" + option.value) + " ";
  }
  text += "|";
  for (const std::string& operand : line.operands) text += " " + operand;
  return text;
}

TEST(CommandLine, TakesGnuForms) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "|"},
      {{"--help"}, "help |"},
      {{"--he"}, "help |"},
      {{"-h"}, "help |"},
      {{"--vers"}, "version |"},
      {{"--verb", "--x"}, "verbose xy |"},
      {{"--format", "csv", "A"}, "format=csv | A"},
      {{"--form=csv", "A"}, "format=csv | A"},
      {{"-f", "csv"}, "format=csv |"},
      {{"-fcsv"}, "format=csv |"},
      {{"-hfcsv"}, "help format=csv |"},
      {{"--format", "-1"}, "format=-1 |"},  // a value may begin with '-'
      {{"--format="}, "format |"},          // an empty value
      {{"A", "--xy", "B"}, "xy | A B"},     // operands anywhere
      {{"--", "--xy", "-"}, "| --xy -"},    // "--" ends the options
      {{"-", ""}, "| - "},                  // "-" and "" are operands
      {{"--xy", "--xy"}, "xy xy |"},
  };
  for (const auto& [arguments, wanted] : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    EXPECT_EQ(parsed(arguments), wanted);
  }
}

TEST(CommandLine, RefusesWithOneLine) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"A", "--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"--ver"}, "option '--ver' is ambiguous; possibilities: '--verbose' '--version'"},
      {{"--format"}, "option '--format' requires an argument"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"--xy", "-hx"}, "invalid option -- 'x'"},
      {{"-f"}, "option requires an argument -- 'f'"},
  };
  for (const auto& [arguments, wanted] : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    try {
      parse_command_line(arguments, kOptions);
      ADD_FAILURE() << "taken";
    } catch (const UsageError& error) {
      EXPECT_EQ(error.what(), wanted);
    }
  }
  // Each parse starts afresh after a refusal.
  EXPECT_EQ(parsed({"--xy"}), "xy |");
}

TEST(CommandLine, AnswersAndRefusals) {
  const std::string version = version_text("geomapdb");
  EXPECT_EQ(version.rfind("geomapdb (mapdb) ", 0), 0u);
  EXPECT_NE(version.find("\nCopyright (c) "), std::string::npos);
  EXPECT_NE(version.find("MIT License"), std::string::npos);

  std::ostringstream err;
  EXPECT_EQ(refuse_command_line("xymapdb", UsageError("invalid option -- 'x'"), err), 2);
  EXPECT_EQ(err.str(),
            "xymapdb: invalid option -- 'x'\nTry 'xymapdb --help' for more information.\n");

  std::ostringstream out;
  err.str("");
  EXPECT_EQ(answer_on_output("xymapdb", "text\n", out, err), 0);
  EXPECT_EQ(out.str(), "text\n");
  EXPECT_EQ(err.str(), "");
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  EXPECT_EQ(answer_on_output("xymapdb", "text\n", broken, err), 2);
  EXPECT_EQ(err.str().rfind("xymapdb: write error", 0), 0u) << err.str();
}

}  // namespace
}  // namespace mapdb
