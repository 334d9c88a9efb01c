/*
 * Turns the argument strings into a DumpOptions value, or throws UsageError with the reason.
 * parse_command_line first separates options from operands, a loop then moves each option into its
 * field, and the checks that need the whole line come last. The one operand left loses its
 * extension through database_stem before it becomes the data base name.
 */
#include "dump/dump_options.h"

#include <cctype>

namespace mapdb {
namespace {

// The match is exact and in lower case: "CSV" is refused as unknown.
DumpFormat format_named(const std::string& name) {
  if (name == "text") return DumpFormat::Text;
  if (name == "csv") return DumpFormat::Csv;
  if (name == "geojson") return DumpFormat::GeoJson;
  if (name == "svg") return DumpFormat::Svg;
  throw UsageError("unknown format '" + name + "' (text, csv, geojson or svg)");
}

// The extension must be passed as four characters in upper case, the dot included, because only
// the letters of the name are folded.
bool ends_with_extension(const std::string& name, const char* extension) {
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    // A plain char may be negative for bytes above 127, and std::toupper is undefined for such
    // values.
    const auto c = static_cast<unsigned char>(name[name.size() - 4 + i]);
    if (std::toupper(c) != extension[i]) return false;
  }
  return true;
}

}  // namespace

// One extension at most comes off: "A.NDX.LSF" gives "A.NDX", and ".ndx" gives an empty name,
// which parse_dump_options refuses.
std::string database_stem(const std::string& name) {
  if (ends_with_extension(name, ".NDX") || ends_with_extension(name, ".LSF")) {
    return name.substr(0, name.size() - 4);
  }
  return name;
}

DumpOptions parse_dump_options(const std::vector<std::string>& arguments) {
  static constexpr OptionSpec kOptions[] = {{"geo"},   {"xy"},        {"format", 0, true},
                                            {"check"}, {"help", 'h'}, {"version"}};
  const CommandLine line = parse_command_line(arguments, kOptions);
  DumpOptions options;
  bool format_given = false;
  for (const GivenOption& option : line.options) {
    if (option.name == "help") {
      options.help = true;
    } else if (option.name == "version") {
      options.version = true;
    } else if (option.name == "geo" || option.name == "xy") {
      const MapVariant variant = option.name == "geo" ? MapVariant::Geographic : MapVariant::Planar;
      // Giving the same variant twice is accepted; only a differing second one is an error.
      if (options.variant && *options.variant != variant) {
        throw UsageError("--geo and --xy exclude each other");
      }
      options.variant = variant;
    } else if (option.name == "check") {
      options.check = true;
    } else if (option.name == "format") {
      options.format = format_named(option.value);
      // Kept apart from the format itself, since Text is also the default: "--check --format text"
      // must be refused while "--check" alone is not.
      format_given = true;
    }
  }
  const std::vector<std::string>& names = line.operands;
  // Help and version need no name, so they leave before the name checks. An unknown format or
  // --geo with --xy has already thrown in the loop, even beside --help.
  if (options.help || options.version) return options;
  if (options.check && format_given) {
    throw UsageError("--check writes a report, not a format: give one of them");
  }
  if (names.empty()) throw UsageError("no data base name");
  if (names.size() > 1) throw UsageError("one data base name only, not '" + names[1] + "' too");
  options.name = database_stem(names[0]);
  if (options.name.empty()) throw UsageError("no data base name in '" + names[0] + "'");
  return options;
}

const char* dump_usage() noexcept {
  return "Usage: mapdbdump [options] NAME\n"
         "Reads the map data base NAME.NDX and NAME.LSF (NAME may carry either extension)\n"
         "and writes what it holds to standard output, or checks it.\n"
         "\n"
         "Options:\n"
         "  --geo            the data base is geographic (16-byte coordinate records)\n"
         "  --xy             the data base is planar (8-byte coordinate records)\n"
         "                   (without either, the variant is told from the files)\n"
         "  --format FORMAT  text (the default), csv, geojson or svg\n"
         "  --check          check the data base instead: each problem with its record\n"
         "  -h, --help       show this help\n"
         "  --version        show the version\n"
         "\n"
         "Exit status: 0 when all went well (with --check: the data base is consistent),\n"
         "1 when the data base has problems or cannot be read as one, 2 for a wrong command\n"
         "line, a file that cannot be opened or read, or a variant that cannot be told.\n"
         "Every status but 0 comes with a message on standard error.\n";
}

}  // namespace mapdb
