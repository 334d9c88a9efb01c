#pragma once
// The repair of a point file: a copy in which every line that can be read one way only is
// written as the builder needs it (geographic lines in the fixed columns, planar lines with
// their three numbers between commas), and every other line as it stands, each ended with
// CR LF. The file is read once, front to back, and never written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "mapdb/map_database.h"
#include "points/point_check.h"

namespace mapdb {

class FileSystem;

// One line of the report: changed (its old and new text), or left as it stands (why).
struct FixedLine {
  std::uint64_t line = 0;
  bool changed = false;
  std::string old_text;  // as typed (the first bytes of a very long line)
  std::string new_text;  // when changed
  std::string note;      // when changed: what else changed (rounding); when left: why
};

struct FixSummary {
  std::uint64_t lines = 0;
  std::uint64_t changed = 0;
  std::uint64_t left = 0;          // lines that are not empty and stay as the builder misreads them
  bool line_ends_changed = false;  // a line end other than CR LF, or none after the last line
};

// What the repair does beside the form of the lines; a line the check would warn about with
// the same sheet and tolerance is listed, never passed.
struct FixOptions {
  MapVariant variant = MapVariant::Geographic;
  bool drop_extra_columns = false;  // columns after the longitude, or after Y
  std::optional<SheetBounds> sheet;
  double tolerance = 0.001;
};

using FixLineSink = std::function<void(const FixedLine&)>;
using FixOutputSink = std::function<void(std::string_view bytes)>;

// Reads the point file and hands the copy's bytes to `output` in order and every changed
// or left line to `report`. A file that cannot be opened or read raises its RuntimeError.
FixSummary fix_point_file(FileSystem& file_system, const std::string& name,
                          const FixOptions& options, const FixOutputSink& output,
                          const FixLineSink& report);
inline FixSummary fix_point_file(FileSystem& file_system, const std::string& name,
                                 MapVariant variant, const FixOutputSink& output,
                                 const FixLineSink& report) {
  FixOptions options;
  options.variant = variant;
  return fix_point_file(file_system, name, options, output, report);
}

}  // namespace mapdb
