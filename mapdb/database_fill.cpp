#include "mapdb/database_fill.h"

#include "mapdb/naming.h"
#include "services/runtime_error.h"
#include "services/services.h"

namespace mapdb {

DatabaseFill::DatabaseFill(Services& services, MapVariant variant)
    : DatabaseFill(services.channels, services.files, variant) {}

DatabaseFill::DatabaseFill(Channels& channels, FileSystem& files, MapVariant variant)
    : channels_(channels),
      database_(channels, files, variant),
      title_(title_length(variant), ' ') {}

void DatabaseFill::open(const DatabaseName& names) {
  if (database_.is_open()) finish();
  header_written_ = false;
  database_.open(names.index_file, names.coordinate_file);
}

void DatabaseFill::start(const std::string& title, const CornerTable& corners) {
  title_ = title;
  corners_ = corners;
  counters_ = DatabaseCounters{};
  database_.write_header(counters_, title_, corners_);
  header_written_ = true;
}

void DatabaseFill::append_point(double a, double b, float code, float identifier) {
  // Past 2^24 the sum below would round back to the record before it.
  if (!(counters_.last_coordinate_record < kLastExactRecordNumber)) {
    raise_runtime_error(err::kOverflow);
  }
  const float record = counters_.last_coordinate_record + 1.0f;
  const float ordinal = counters_.point_count + 1.0f;
  database_.write_coordinate_record(record, a, b);
  database_.write_index_record(ordinal, record, record, code, identifier, 0.0f);
  counters_.last_coordinate_record = record;
  counters_.point_count = ordinal;
}

void DatabaseFill::set_final_header(const std::string& title, const CornerTable& corners) {
  title_ = title;
  corners_ = corners;
}

void DatabaseFill::finish() {
  database_.write_header(counters_, title_, corners_);
  database_.close();
  header_written_ = false;
}

void DatabaseFill::finish_after_failure() noexcept {
  if (header_written_ && database_.is_open()) {
    try {
      database_.write_header(counters_, title_, corners_);
    } catch (...) {
      // The first error is the one reported; the points written stay in the files.
    }
  }
  // Also an index file left open when its coordinate file could not be opened.
  channels_.close_quietly({kIndexChannel, kCoordinateChannel});
  header_written_ = false;
}

}  // namespace mapdb
