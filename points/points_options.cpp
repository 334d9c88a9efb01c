/*
 * Turns the arguments into a PointsOptions, or throws PointsUsageError with a message for the
 * user. parse_points_options takes the options one by one, then looks at the operands and at
 * options that depend on each other. What depends on the map variant waits for
 * settle_points_variant: it runs during parsing when --geo or --xy was given, and otherwise the
 * caller must run it once the variant is known, before check.variant and check.sheet are used. The
 * sheet arrives in either of two notations and leaves as the same minimum and maximum bounds.
 */
#include "points/points_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "geo/point_line.h"
#include "geo/sheet_types.h"

namespace mapdb {
namespace {

// The whole text has to be one finite number. from_chars skips no blanks and ignores the locale,
// so " 5" and "1,5" are refused on every system.
std::optional<double> parse_real(const std::string& text) {
  double value = 0.0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a minus sign but no plus, so "+40.5" would fail without this step.
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, value);
  // Empty text and a number too large for a double give an error code, "12x" stops before the end,
  // and "inf" and "nan" parse well and are caught only by isfinite.
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The match is exact, so "CSV" is refused.
PointsFormat format_named(const std::string& name) {
  if (name == "text") return PointsFormat::Text;
  if (name == "csv") return PointsFormat::Csv;
  throw PointsUsageError("unknown format '" + name + "' (text or csv)");
}

// Zero is accepted and asks for a warning on a value moved at all.
double tolerance_of(const std::string& text) {
  const std::optional<double> value = parse_real(text);
  if (!value || *value < 0.0) {
    throw PointsUsageError("--tolerance needs a number of 0 or more, not '" + text + "'");
  }
  return *value;
}

// Keeps empty parts, so that callers can count on position and number: "1,,3" gives three parts,
// "1,2," gives three with the last one empty, and empty text gives one empty part.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // With no comma left the length is npos, which substr takes as the rest of the text.
    parts.push_back(text.substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// Starts from the first corner and widens over the table, so the order of the corners does not
// matter. Latitude is the first of each pair.
SheetBounds bounds_of(const CornerTable& corners) {
  SheetBounds bounds{corners[0].first, corners[0].first, corners[0].second, corners[0].second};
  for (const auto& [latitude, longitude] : corners) {
    bounds.min_latitude_or_x = std::min(bounds.min_latitude_or_x, latitude);
    bounds.max_latitude_or_x = std::max(bounds.max_latitude_or_x, latitude);
    bounds.min_longitude_or_y = std::min(bounds.min_longitude_or_y, longitude);
    bounds.max_longitude_or_y = std::max(bounds.max_longitude_or_y, longitude);
  }
  return bounds;
}

// "T:DD,MM,SS,C,DDD,MM,SS,C": the sheet the builder derives from that map type and
// north-west corner, refused where the builder refuses the corner.
SheetBounds standard_sheet(const std::string& text) {
  // parse_sheet comes here only when the text has a colon, so both substr calls below split at a
  // real position.
  const std::size_t colon = text.find(':');
  const std::string type_text = text.substr(0, colon);
  // One character is read as a digit, "3" giving 3. A longer or empty type becomes 0, outside the
  // 1 to 4 that the message names, and a letter such as 'A' gives 17.
  const int map_type = type_text.size() == 1 ? type_text[0] - '0' : 0;
  const std::vector<std::string> parts = split_commas(text.substr(colon + 1));
  std::vector<double> numbers;
  if (parts.size() == 8) {
    // Parts 3 and 7 are the hemisphere letters and are left out. For "2:40,30,00,N,075,00,00,W"
    // numbers becomes 40, 30, 0, 75, 0, 0.
    for (std::size_t i : {0, 1, 2, 4, 5, 6}) {
      if (const std::optional<double> value = parse_real(parts[i])) numbers.push_back(*value);
    }
  }
  // A part that is no number is not pushed, which would shift the later ones. The test for exactly
  // six values stops that before any is used by index.
  if (map_type < kFirstMapType || map_type >= kOtherMapType || numbers.size() != 6) {
    throw PointsUsageError(
        "--sheet T:DD,MM,SS,C,DDD,MM,SS,C needs a map type 1 to 4 and the north-west corner, "
        "not '" +
        text + "'");
  }
  const LatLon north_west{
      dms_to_degrees(latitude_sign(parts[3]), numbers[0], numbers[1], numbers[2]),
      dms_to_degrees(longitude_sign(parts[7]), numbers[3], numbers[4], numbers[5])};
  // The corner is tested before the other corners are derived from it, so derive_sheet_corners
  // gets only a corner this check accepted.
  if (!validate_sheet_corner(map_type, north_west)) {
    throw PointsUsageError("'" + text.substr(colon + 1) +
                           "' is not the north-west corner of a standard sheet of type " +
                           type_text + ": geomapdb refuses it");
  }
  return bounds_of(derive_sheet_corners(map_type, north_west));
}

// Options that go only with others.
void check_combinations(const PointsOptions& options) {
  // These tests run after all options are taken, so the order in which the user typed them does
  // not matter. An empty fix_output means that --fix was not given.
  if (options.force && options.fix_output.empty()) {
    throw PointsUsageError("--force goes with --fix OUT");
  }
  if (options.summary && (!options.fix_output.empty() || options.format == PointsFormat::Csv)) {
    throw PointsUsageError("--summary is a text report of the check: not with --fix or csv");
  }
  if (options.drop_extra_columns && options.fix_output.empty()) {
    throw PointsUsageError("--drop-extra-columns goes with --fix OUT");
  }
}

}  // namespace

SheetBounds parse_sheet(const std::string& text, MapVariant variant) {
  // In a planar file a colon has no meaning: the text goes on to the four-number form, where the
  // part with the colon is no number and is refused.
  if (variant == MapVariant::Geographic && text.find(':') != std::string::npos) {
    return standard_sheet(text);
  }
  const std::vector<std::string> parts = split_commas(text);
  std::vector<double> numbers;
  for (const std::string& part : parts) {
    if (const std::optional<double> value = parse_real(part)) numbers.push_back(*value);
  }
  // Both counts are needed. "1,2,x,3,4" yields four numbers but five parts, and "1,2,x,4" four
  // parts but three numbers.
  if (parts.size() != 4 || numbers.size() != 4) {
    throw PointsUsageError("--sheet needs two opposite corners as A1,B1,A2,B2, not '" + text + "'");
  }
  // Any two opposite corners will do, in either order: "41,-75,40,-74" gives 40 to 41 for the
  // first coordinate and -75 to -74 for the second.
  return SheetBounds{std::min(numbers[0], numbers[2]), std::max(numbers[0], numbers[2]),
                     std::min(numbers[1], numbers[3]), std::max(numbers[1], numbers[3])};
}

PointsOptions parse_points_options(const std::vector<std::string>& arguments) {
  // Each entry is the long name, the short letter (0 for none) and whether a value follows. A name
  // added here also needs a branch in the loop below, which passes over names it does not know.
  static constexpr OptionSpec kOptions[] = {{"geo"},
                                            {"xy"},
                                            {"sheet", 0, true},
                                            {"tolerance", 0, true},
                                            {"format", 0, true},
                                            {"fix", 0, true},
                                            {"force"},
                                            {"verbose", 'v'},
                                            {"help", 'h'},
                                            {"version"},
                                            {"drop-extra-columns"},
                                            {"summary"}};
  const CommandLine line = parse_command_line(arguments, kOptions);
  PointsOptions options;
  std::optional<MapVariant>& variant = options.variant;
  // Options are taken in order, so the last --sheet, --tolerance, --format or --fix wins. A bad
  // format or tolerance is refused here even when --help is also given.
  for (const GivenOption& option : line.options) {
    if (option.name == "help") {
      options.help = true;
    } else if (option.name == "version") {
      options.version = true;
    } else if (option.name == "verbose") {
      options.verbose = true;
    } else if (option.name == "force") {
      options.force = true;
    } else if (option.name == "drop-extra-columns") {
      options.drop_extra_columns = true;
    } else if (option.name == "summary") {
      options.summary = true;
    } else if (option.name == "geo" || option.name == "xy") {
      const MapVariant v = option.name == "geo" ? MapVariant::Geographic : MapVariant::Planar;
      // Repeating the same variant is harmless; only naming both is an error.
      if (variant && *variant != v) throw PointsUsageError("--geo and --xy exclude each other");
      variant = v;
    } else if (option.name == "sheet") {
      // Kept as text, because --geo or --xy may come later on the line or be told by the file, and
      // the variant decides how it is read.
      options.sheet_text = option.value;
    } else if (option.name == "tolerance") {
      options.check.tolerance = tolerance_of(option.value);
      options.tolerance_given = true;
    } else if (option.name == "format") {
      options.format = format_named(option.value);
    } else if (option.name == "fix") {
      // An empty name would look like no --fix at all and start a plain check instead.
      if (option.value.empty()) throw PointsUsageError("--fix needs the name of the copy to write");
      options.fix_output = option.value;
    }
  }
  const std::vector<std::string>& files = line.operands;
  // Returns before the operand tests, so that --help works without a point file.
  if (options.help || options.version) return options;
  // Without a variant the sheet stays unread and the tolerance unchecked on return.
  if (variant) settle_points_variant(options, *variant);
  if (files.empty()) throw PointsUsageError("no point file");
  if (files.size() > 1) throw PointsUsageError("one point file only, not '" + files[1] + "' too");
  options.file = files[0];
  check_combinations(options);
  return options;
}

void settle_points_variant(PointsOptions& options, MapVariant variant) {
  options.check.variant = variant;
  if (options.sheet_text) options.check.sheet = parse_sheet(*options.sheet_text, variant);
  // tolerance_given is needed because check.tolerance holds a number in either case and cannot
  // show whether the user typed it.
  if (options.tolerance_given && variant == MapVariant::Geographic) {
    throw PointsUsageError("--tolerance is for --xy: geographic values are stored in 8 bytes");
  }
}

// A string literal, so the pointer stays valid for the whole run. The text repeats the option
// table, the default tolerance and the exit statuses, and has to change along with them.
const char* points_usage() noexcept {
  return "Usage: mapdbpoints [--geo|--xy] [--sheet CORNERS] [--tolerance T]\n"
         "                   [--format text|csv] [--verbose] [--summary] FILE\n"
         "       mapdbpoints [--geo|--xy] --fix OUT [--force] [--drop-extra-columns]\n"
         "                   [--sheet CORNERS] [--tolerance T] [--format text|csv] FILE\n"
         "Reads the point FILE as geomapdb (--geo) or xymapdb (--xy) will read it and says,\n"
         "line by line, what the data base will hold: each point with its identifier and its\n"
         "two stored values, each line that will be dropped and why, and warnings.\n"
         "Without --geo or --xy the first 200 lines of FILE tell which, and the report says\n"
         "so; where they do not tell clearly, give the option. FILE may be - for standard\n"
         "input.\n"
         "\n"
         "Options:\n"
         "  --geo              the file is for geomapdb (fixed-column point lines)\n"
         "  --xy               the file is for xymapdb (identifier, X, Y)\n"
         "  --sheet CORNERS    warn about points outside the sheet; CORNERS is two opposite\n"
         "                     corners A1,B1,A2,B2: latitude,longitude in signed decimal\n"
         "                     degrees (north and east positive) or X,Y; with --geo also\n"
         "                     a standard sheet T:DD,MM,SS,C,DDD,MM,SS,C, its map type 1-4\n"
         "                     and north-west corner as geomapdb asks for them\n"
         "  --tolerance T      with --xy: warn when the 4-byte real moves a value by more\n"
         "                     than T (default 0.001)\n"
         "  --format FORMAT    text (the default) or csv\n"
         "  -v, --verbose      also say what the builder does that changes nothing, such as\n"
         "                     blanks dropped before a line\n"
         "  --fix OUT          write a copy of FILE to OUT with every line that can be read\n"
         "                     one way only rewritten as the builder needs it, and list the\n"
         "                     lines changed and those left as they are; FILE is not changed\n"
         "  --force            let --fix replace an existing OUT (and a OUT.part left by\n"
         "                     an interrupted run)\n"
         "  --drop-extra-columns  with --fix: drop columns after the longitude (or Y),\n"
         "                     such as an elevation, and list each line so changed\n"
         "  --summary          one line per kind of warning, with its count and first\n"
         "                     lines, instead of the report line by line\n"
         "  -h, --help         show this help\n"
         "  --version          show the version\n"
         "\n"
         "Exit status: 0 when the file is clean, 1 when there are warnings or dropped lines\n"
         "that are not empty, 2 for a wrong command line, a file that cannot be read or\n"
         "that does not tell --geo from --xy, or a report that cannot be written. With\n"
         "--fix: 0 when every line is ready for the builder, 1 when lines are left that it\n"
         "will misread or drop, 2 as above or when OUT cannot be written.\n";
}

}  // namespace mapdb
