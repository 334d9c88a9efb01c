#include "mapdb/fill_session.h"

#include "mapdb/database_name.h"
#include "services/errors/runtime_error.h"
#include "services/services.h"

namespace mapdb {
namespace {

// The counters advanced by that many points (back, when negative), each with one coordinate
// record.
DatabaseCounters advanced(DatabaseCounters counters, std::int64_t points) {
  counters.point_count += static_cast<float>(points);
  counters.last_coordinate_record += static_cast<float>(points);
  return counters;
}

// An index header that no reader takes for a data base's: a header record count of 0, and
// a last coordinate record that is not 5 + the point count.
constexpr DatabaseCounters kClearedHeader{0.0f, 0.0f, 0.0f};

}  // namespace

FillSession::FillSession(Services& services, MapVariant variant)
    : FillSession(services.channels, services.files, variant) {}

FillSession::FillSession(Channels& channels, FileSystem& files, MapVariant variant)
    : database_(channels, files, variant), title_(title_length(variant), ' ') {}

void FillSession::open(const DatabaseName& names, const std::string& locked_index,
                       SourcePlace where) {
  as_statement(where, [&] { open_database(names, locked_index); });
}

void FillSession::open_database(const DatabaseName& names, const std::string& locked_index) {
  if (database_.is_open()) finish_database();
  header_written_ = false;
  header_begun_ = false;
  header_cleared_ = false;
  pending_identifiers_.clear();
  room_ = 0;
  stored_identifier_.reset();
  header_identifier_.reset();
  database_.open(names.index_file, names.coordinate_file, locked_index);
}

void FillSession::start(const std::string& title, const CornerTable& corners, SourcePlace where) {
  as_statement(where, [&] { write_first_header(title, corners); });
}

void FillSession::write_first_header(const std::string& title, const CornerTable& corners) {
  title_ = title;
  corners_ = corners;
  counters_ = DatabaseCounters{};
  pending_identifiers_.clear();
  // The bytes of the header the data base's own write_header gives (the index record buffer
  // holds zero bytes since opening), written through the files in the order that keeps an
  // older data base of the name from ever showing under the new title, or the new count under
  // the old title and corners.
  header_begun_ = true;
  database_.rewrite_index_header(kClearedHeader, std::nullopt);
  database_.sync_file(kIndexChannel);
  header_cleared_ = true;
  database_.rewrite_title_and_corners(title_, corners_);
  database_.sync_file(kCoordinateChannel);
  database_.rewrite_index_header(counters_, std::nullopt);
  stored_ = counters_;
  header_written_ = true;
}

void FillSession::append_point(double latitude_or_x, double longitude_or_y, float code,
                               float identifier, SourcePlace where) {
  append_place_ = where;
  as_statement(where, [&] { append_records(latitude_or_x, longitude_or_y, code, identifier); });
}

void FillSession::append_records(double latitude_or_x, double longitude_or_y, float code,
                                 float identifier) {
  // Past 2^24 the sum below would round back to the record before it.
  if (!(counters_.last_coordinate_record < kLastExactRecordNumber)) {
    raise_runtime_error(err::kOverflow);
  }
  if (room_ == 0) {
    room_ = database_.points_with_room();
    if (room_ == 0) {
      write_out_with_header();
      room_ = database_.points_with_room();
    }
  }
  // Counted before the writes: a write that fails leaves the figure too small, never too big.
  if (room_ > 0) --room_;
  const float record = counters_.last_coordinate_record + 1.0f;
  const float ordinal = counters_.point_count + 1.0f;
  database_.write_point(ordinal, record, latitude_or_x, longitude_or_y, code, identifier);
  pending_identifiers_.push_back(identifier);
  counters_.last_coordinate_record = record;
  counters_.point_count = ordinal;
}

DatabaseCounters FillSession::pending_from() const noexcept {
  return advanced(counters_, -static_cast<std::int64_t>(pending_identifiers_.size()));
}

std::optional<float> FillSession::identifier_of(std::uint64_t ordinal) const {
  const auto first = static_cast<std::uint64_t>(pending_from().point_count) + 1;
  if (ordinal >= first && ordinal - first < pending_identifiers_.size()) {
    return pending_identifiers_[ordinal - first];
  }
  return stored_identifier_;  // the last point of an earlier write-out, if any
}

void FillSession::write_out_points() {
  const DatabaseCounters from = pending_from();
  PendingPoints points;
  points.first_ordinal = static_cast<std::uint64_t>(from.point_count) + 1;
  points.first_coordinate_record = static_cast<std::uint64_t>(from.last_coordinate_record) + 1;
  points.count = pending_identifiers_.size();
  std::uint64_t stored = 0;
  bool index_failed = false;
  auto settle = [&] {
    stored_ = advanced(from, static_cast<std::int64_t>(stored));
    // The index record buffer holds the last index record placed: that of the point whose
    // index record failed, else that of the last point stored (before these, when none was).
    const std::uint64_t last_placed = points.first_ordinal + stored - (index_failed ? 0 : 1);
    header_identifier_ = identifier_of(last_placed);
    if (stored > 0) stored_identifier_ = identifier_of(points.first_ordinal + stored - 1);
    pending_identifiers_.clear();
  };
  try {
    database_.write_out_points(points, stored, index_failed);
  } catch (RuntimeError& error) {
    settle();
    // A record that could not be written out is the failure of the statement that appended it.
    error.place_at(append_place_);
    throw;
  } catch (...) {
    settle();
    throw;
  }
  settle();
}

void FillSession::checkpoint(SourcePlace where) {
  as_statement(where, [&] { write_out_with_header(); });
}

void FillSession::write_out_with_header() {
  if (!header_written_ || pending_identifiers_.empty()) return;
  write_out_points();
  database_.rewrite_index_header(stored_, header_identifier_);
}

void FillSession::set_final_header(const std::string& title, const CornerTable& corners) {
  title_ = title;
  corners_ = corners;
}

void FillSession::finish(SourcePlace where) {
  as_statement(where, [&] { finish_database(); });
}

void FillSession::finish_database() {
  // The points first, then the final header: a checkpoint's header would be written over.
  if (header_written_ && !pending_identifiers_.empty()) write_out_points();
  database_.write_header(counters_, title_, corners_);
  database_.close();
  header_written_ = false;
  header_begun_ = false;
  header_cleared_ = false;
}

std::optional<RuntimeError> FillSession::finish_after_failure() noexcept {
  std::optional<RuntimeError> first_failure;
  if (header_written_) {
    try {
      if (!pending_identifiers_.empty()) write_out_points();
    } catch (const RuntimeError& error) {
      first_failure = error;
    } catch (...) {
    }
    // Also after a full disk: it refuses new bytes, not these that exist already.
    try {
      database_.rewrite_index_header(stored_, header_identifier_);
    } catch (...) {
      // The first error is the one reported; the points written stay in the files.
    }
    try {
      database_.rewrite_title_and_corners(title_, corners_);
    } catch (...) {
    }
  } else if (header_begun_ && !header_cleared_) {
    // The first write failed: once more, so that what may still read as an older data base
    // does not outlive a run that was to replace it. When it fails again, nothing else of
    // this run is in the files.
    try {
      database_.rewrite_index_header(kClearedHeader, std::nullopt);
    } catch (...) {
    }
  }
  // Also an index file left open when its coordinate file could not be opened.
  database_.close_quietly();
  header_written_ = false;
  header_begun_ = false;
  header_cleared_ = false;
  return first_failure;
}

}  // namespace mapdb
