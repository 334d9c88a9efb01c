#pragma once
// What a builder will make of a point file, found out before it is built: the file read with
// the builder's own item reads and point conversion, each point as the data base will store
// it, each line that will be dropped, and warnings where the file probably does not say what
// its writer meant.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mapdb/fill_session.h"
#include "mapdb/map_database.h"

namespace mapdb {

class FileSystem;

// A sheet as a rectangle in the data base's coordinates (latitude and longitude in signed
// decimal degrees, or X and Y), edges included.
struct SheetBounds {
  double min_latitude_or_x = 0.0;
  double max_latitude_or_x = 0.0;
  double min_longitude_or_y = 0.0;
  double max_longitude_or_y = 0.0;
};

// The points of a full data base: its last coordinate record is the last one a 4-byte real
// numbers exactly.
inline constexpr std::uint64_t kMostDatabasePoints =
    static_cast<std::uint64_t>(kLastExactRecordNumber) - 5;

struct PointCheckOptions {
  MapVariant variant = MapVariant::Geographic;
  std::optional<SheetBounds> sheet;
  // How far a planar value may move on its way into a 4-byte real before it is a warning.
  double tolerance = 0.001;
  // The points a data base holds at most: the builder stops with run-time error 6 at the
  // next one (lowered by tests, which cannot afford files of 16 million lines).
  std::uint64_t most_points = kMostDatabasePoints;
};

// One item the builder reads: a point or a dropped line, with the warnings that concern it.
struct CheckedItem {
  std::uint64_t line = 0;  // the line (from 1) where the item starts
  bool point = false;      // false: the builder drops it
  // The values as the data base stores them (after the file real encoding).
  float identifier = 0.0f;
  double latitude_or_x = 0.0;
  double longitude_or_y = 0.0;
  std::string dropped_reason;  // when dropped
  // The first names the slip where one can be told, and what to type instead; the others
  // are what the builder will make of it.
  std::vector<std::string> warnings;
  // What the builder does that changes nothing here (blanks before a line that is read
  // right all the same); not warnings.
  std::vector<std::string> notes;
};

struct PointCheckSummary {
  std::uint64_t lines_read = 0;
  std::uint64_t points = 0;
  std::uint64_t dropped = 0;
  // The lines warned about (a dropped line that is not empty included), each once however
  // many consequences its slip has; a stop and each file warning count one more.
  std::uint64_t warnings = 0;
  // Where the builder would stop with a run-time error: the line and the report.
  std::optional<std::uint64_t> stop_line;
  std::string stop_text;
  // Warnings about the file as a whole (its end), not tied to an item.
  std::vector<std::string> file_warnings;
};

using CheckedItemSink = std::function<void(const CheckedItem&)>;

// Reads the point file as the builder of the variant reads it and hands every item to the
// sink in file order. A file that cannot be opened or read raises its RuntimeError; an error
// that would stop the builder ends the check and is reported in the summary.
PointCheckSummary check_point_file(FileSystem& file_system, const std::string& name,
                                   const PointCheckOptions& options, const CheckedItemSink& sink);

}  // namespace mapdb
