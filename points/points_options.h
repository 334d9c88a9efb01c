#pragma once
// The command line of mapdbpoints:
// mapdbpoints [--geo|--xy] [--sheet CORNERS] [--tolerance T] [--format text|csv] FILE.

#include <optional>
#include <string>
#include <vector>

#include "points/point_check.h"
#include "services/command_line/command_line.h"

namespace mapdb {

enum class PointsFormat { Text, Csv };

struct PointsOptions {
  std::string file;
  // --geo or --xy; without either the file tells, and settle_points_variant takes that.
  std::optional<MapVariant> variant;
  PointCheckOptions check;
  std::optional<std::string> sheet_text;  // --sheet, read once the variant is known
  bool tolerance_given = false;
  PointsFormat format = PointsFormat::Text;
  bool verbose = false;
  bool summary = false;  // --summary: one line per kind of warning  // also what the builder does
                         // that changes nothing
  // --fix OUT: the repaired copy to write, and whether it may replace a file.
  std::string fix_output;
  bool force = false;
  bool drop_extra_columns = false;  // --drop-extra-columns, with --fix
  bool help = false;
  bool version = false;
};

// A command line that does not fit; the message says what is wrong.
using PointsUsageError = UsageError;

// The arguments after the program name. Throws PointsUsageError.
PointsOptions parse_points_options(const std::vector<std::string>& arguments);

// Takes the variant for the check, and the options that depend on it (--sheet, --tolerance).
// Throws PointsUsageError.
void settle_points_variant(PointsOptions& options, MapVariant variant);

// CORNERS: two opposite corners "A1,B1,A2,B2" (latitude and longitude in signed decimal
// degrees, or X and Y); for a geographic file also a standard sheet as its map type and
// north-west corner the way the dialogue takes them, "T:DD,MM,SS,C,DDD,MM,SS,C". Throws
// PointsUsageError.
SheetBounds parse_sheet(const std::string& text, MapVariant variant);

// The text of --help.
const char* points_usage() noexcept;

}  // namespace mapdb
