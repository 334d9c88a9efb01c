#include "dump/dump_options.h"

#include <cctype>

#include "mapdb_version.h"

namespace mapdb {
namespace {

DumpFormat format_named(const std::string& name) {
  if (name == "text") return DumpFormat::Text;
  if (name == "csv") return DumpFormat::Csv;
  if (name == "geojson") return DumpFormat::GeoJson;
  if (name == "svg") return DumpFormat::Svg;
  throw UsageError("unknown format '" + name + "' (text, csv, geojson or svg)");
}

bool ends_with_extension(const std::string& name, const char* extension) {
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>(name[name.size() - 4 + i]);
    if (std::toupper(c) != extension[i]) return false;
  }
  return true;
}

}  // namespace

std::string database_stem(const std::string& name) {
  if (ends_with_extension(name, ".NDX") || ends_with_extension(name, ".LSF")) {
    return name.substr(0, name.size() - 4);
  }
  return name;
}

DumpOptions parse_dump_options(const std::vector<std::string>& arguments) {
  DumpOptions options;
  bool format_given = false;
  bool names_only = false;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (names_only || argument.empty() || argument[0] != '-' || argument == "-") {
      names.push_back(argument);
    } else if (argument == "--") {
      names_only = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--geo" || argument == "--xy") {
      const MapVariant variant = argument == "--geo" ? MapVariant::Geographic : MapVariant::Planar;
      if (options.variant && *options.variant != variant) {
        throw UsageError("--geo and --xy exclude each other");
      }
      options.variant = variant;
    } else if (argument == "--check") {
      options.check = true;
    } else if (argument == "--format") {
      if (i + 1 == arguments.size()) throw UsageError("--format needs a format");
      options.format = format_named(arguments[++i]);
      format_given = true;
    } else if (argument.rfind("--format=", 0) == 0) {
      options.format = format_named(argument.substr(9));
      format_given = true;
    } else {
      throw UsageError("unknown option '" + argument + "'");
    }
  }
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

const char* dump_version() noexcept {
  return "mapdbdump " MAPDB_VERSION "\n";
}

}  // namespace mapdb
