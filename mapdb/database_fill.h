#pragma once
// The data base being filled by a run: the open MapDatabase with its counters, title and
// corners; a point appended as its coordinate record and then its index record; the final
// header; and the finishing of the data base on every way the run can end.

#include <string>

#include "mapdb/map_database.h"

namespace mapdb {

class Channels;
class FileSystem;
struct DatabaseName;
struct Services;

// 4-byte reals count by one exactly up to 2^24; a record number beyond would silently
// land on the record before it.
inline constexpr float kLastExactRecordNumber = 16777216.0f;

class DatabaseFill {
 public:
  DatabaseFill(Services& services, MapVariant variant);
  // Without a console: for writers that are no dialogue, on channels of their own.
  DatabaseFill(Channels& channels, FileSystem& files, MapVariant variant);

  MapVariant variant() const noexcept { return database_.variant(); }
  // Opens a data base for a new name. One still open from an earlier pass is finished first
  // (its final header, its files closed), so it keeps every point written to it.
  void open(const DatabaseName& names);
  // Sets the counters to their start values and writes the first header of the data base
  // opened last.
  void start(const std::string& title, const CornerTable& corners);
  // Writes one point: the coordinate record, then the index record; the counters advance
  // after both. 6 before anything is written when the record number would not stay exact.
  void append_point(double a, double b, float code, float identifier);
  // The title and corners the final header will carry, when they are known only once every
  // point is written (the first header keeps those given to start).
  void set_final_header(const std::string& title, const CornerTable& corners);
  // The final header with the counts, then the files closed (5 when no data base is open).
  void finish();
  // The end after a failure: a data base whose first header is written gets the header with
  // the current counts; its files are closed. Never raises.
  void finish_after_failure() noexcept;

  const DatabaseCounters& counters() const noexcept { return counters_; }
  // Lets a test start the counters near their limit.
  void set_counters(const DatabaseCounters& counters) noexcept { counters_ = counters; }
  const std::string& title() const noexcept { return title_; }
  const CornerTable& corners() const noexcept { return corners_; }
  bool header_written() const noexcept { return header_written_; }

 private:
  Channels& channels_;
  MapDatabase database_;
  DatabaseCounters counters_;
  std::string title_;
  CornerTable corners_{};
  bool header_written_ = false;
};

}  // namespace mapdb
