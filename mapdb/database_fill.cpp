#include "mapdb/database_fill.h"

#include "mapdb/naming.h"
#include "services/runtime_error.h"
#include "services/services.h"

namespace mapdb {

DatabaseFill::DatabaseFill(Services& services, MapVariant variant)
    : services_(services),
      database_(services.channels, services.files, variant),
      title_(title_length(variant), ' ') {}

void DatabaseFill::open(const DatabaseName& names) {
  if (open_) finish();
  database_.open(names.index_file, names.coordinate_file);
  open_ = true;
  header_written_ = false;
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

void DatabaseFill::finish() {
  database_.write_header(counters_, title_, corners_);
  database_.close();
  open_ = false;
  header_written_ = false;
}

void DatabaseFill::finish_after_failure() noexcept {
  if (open_ && header_written_) {
    try {
      database_.write_header(counters_, title_, corners_);
    } catch (...) {
      // The first error is the one reported; the points written stay in the files.
    }
  }
  close_quietly();
}

void DatabaseFill::close_quietly() noexcept {
  if (!open_) return;
  for (int channel : {kIndexChannel, kCoordinateChannel}) {
    if (services_.channels.is_open(channel)) {
      try {
        services_.channels.get(channel).close_quietly();
      } catch (...) {
      }
      services_.channels.detach(channel);
    }
  }
  open_ = false;
  header_written_ = false;
}

}  // namespace mapdb
