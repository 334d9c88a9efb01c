/*
 * Formats each point straight into the output block: room for the longest row is reserved first,
 * then advance_to records where the row really ended.
 */
#include "dump/row_writer.h"

#include <algorithm>

#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"

namespace mapdb {

// row_room_ is computed from missing_ and line_end_, so both must stay declared before it.
RowWriter::RowWriter(std::ostream& out, char separator, std::string_view missing,
                     std::string_view line_end)
    : out_(out),
      separator_(separator),
      missing_(missing),
      line_end_(line_end),
      row_room_(6 * (kRealTextRoom + 1) + missing_.size() + line_end_.size()),
      rows_(out) {}

void RowWriter::point(const PointEntry& point) {
  char* at = rows_.room(row_room_);
  for (const float field : {point.identifier, point.code, point.first, point.last}) {
    at = write_real(at, field);
    *at++ = separator_;
  }
  if (point.has_coordinates) {
    at = write_coordinate(at, variant_, point.latitude_or_x);
    *at++ = separator_;
    at = write_coordinate(at, variant_, point.longitude_or_y);
  } else {
    // One text replaces both coordinates, so it must bring any separator between them.
    at = std::copy(missing_.begin(), missing_.end(), at);
  }
  at = std::copy(line_end_.begin(), line_end_.end(), at);
  rows_.advance_to(at);
}

void RowWriter::end() {
  // The block goes first, or the flush would miss its rows.
  rows_.write_out();
  out_.flush();
}

}  // namespace mapdb
