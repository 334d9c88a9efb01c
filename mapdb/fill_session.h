#pragma once
// The data base being filled by a run: the open MapDatabase with its counters, title and
// corners; a point appended as its coordinate record and then its index record; the records
// gathered and written out together, each write-out followed by a header that counts the
// points now on disk; the final header; and the finishing of the data base on every way the
// run can end.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mapdb/map_database.h"
#include "services/errors/runtime_error.h"

namespace mapdb {

class Channels;
class FileSystem;
struct DatabaseName;
struct Services;

// 4-byte reals count by one exactly up to 2^24; a record number beyond would silently
// land on the record before it.
inline constexpr float kLastExactRecordNumber = 16777216.0f;

class FillSession {
 public:
  FillSession(Services& services, MapVariant variant);
  // Without a console: for writers that are no dialogue, on channels of their own.
  FillSession(Channels& channels, FileSystem& files, MapVariant variant);

  MapVariant variant() const noexcept { return database_.variant(); }
  // Opens a data base for a new name, locked for this writer (70 when another holds it; see
  // MapDatabase::open for `locked_index`). One still open from an earlier pass is finished
  // first (its final header, its files closed), so it keeps every point written to it.
  void open(const DatabaseName& names, const std::string& locked_index = {},
            SourcePlace where = SourcePlace::current());
  // Sets the counters to their start values and writes the first header of the data base
  // opened last. Over an older data base of the name, whose records stay in the files until
  // new ones replace them, no moment may show old records under a new title or a new count
  // under an old title: first the index header is made one that no reader takes for a data
  // base's, then the title and corners are written, and only then the header that counts no
  // points, each on disk before the next is written.
  void start(const std::string& title, const CornerTable& corners,
             SourcePlace where = SourcePlace::current());
  // Writes one point: the coordinate record, then the index record; the counters advance
  // after both. 6 before anything is written when the record number would not stay exact.
  // The records may wait in the files' gathered ranges; when those are full they are written
  // out first, as checkpoint() does.
  void append_point(double latitude_or_x, double longitude_or_y, float code, float identifier,
                    SourcePlace where = SourcePlace::current());
  // Writes out the records gathered since the last write-out, then the index header with the
  // counts of the points now on disk, so that a run killed later leaves a data base whose
  // header counts what is in it. Nothing when no point waits.
  void checkpoint(SourcePlace where = SourcePlace::current());
  // The title and corners the final header will carry, when they are known only once every
  // point is written (the first header keeps those given to start).
  void set_final_header(const std::string& title, const CornerTable& corners);
  // The final header with the counts, then the files closed (5 when no data base is open).
  void finish(SourcePlace where = SourcePlace::current());
  // The errors of these operations are reported at `where`, the place of the program's
  // statement that called them; a record that fails when it is written out later is the
  // failure of the statement that appended it.
  //
  // The end after a failure: the gathered records are written out, and a data base whose
  // first header is written gets the header with the counts of the points both of whose
  // records are on disk, even when a full disk closed a channel; one whose first header
  // was begun keeps (or is given once more) the header no reader takes for a data base's, so
  // that an older data base is never left half replaced; its files are closed. Never
  // raises: the error of a record write that failed on the way is returned, to be reported
  // in place of the failure that led here, since it would have come first had every record
  // been written when asked.
  std::optional<RuntimeError> finish_after_failure() noexcept;

  const DatabaseCounters& counters() const noexcept { return counters_; }

  // Lets a test start the counters near their limit.
  void set_counters(const DatabaseCounters& counters) noexcept { counters_ = counters; }

 private:
  // The operations themselves, run as the statements above.
  void open_database(const DatabaseName& names, const std::string& locked_index);
  void write_first_header(const std::string& title, const CornerTable& corners);
  void append_records(double latitude_or_x, double longitude_or_y, float code, float identifier);
  void write_out_with_header();
  void finish_database();
  // Writes out the pending points and settles the counts on disk, also when a write fails.
  void write_out_points();
  // The counters before the first pending point: each pending point advanced them by one.
  DatabaseCounters pending_from() const noexcept;
  // The identifier of the point with that ordinal among those written since opening.
  std::optional<float> identifier_of(std::uint64_t ordinal) const;

  MapDatabase database_;
  DatabaseCounters counters_;
  std::string title_;
  CornerTable corners_{};
  bool header_written_ = false;
  // Where the first header got to: begun, and the index header cleared (made one that no
  // reader takes for a data base's).
  bool header_begun_ = false;
  bool header_cleared_ = false;

  // Where the points were appended: the place of a failure to write them out later.
  SourcePlace append_place_ = SourcePlace::current();
  // The identifiers of the points whose records wait to be written out.
  std::vector<float> pending_identifiers_;
  // How many more points are known to fit into the gathered ranges: asked of the files once
  // per range, not per point. Every write-out and every new data base leaves more room, never
  // less, so the figure is at worst too small and then asked again.
  std::size_t room_ = 0;
  // The counts on disk and the identifier the index record buffer would hold.
  DatabaseCounters stored_;
  std::optional<float> stored_identifier_;
  std::optional<float> header_identifier_;
};

}  // namespace mapdb
