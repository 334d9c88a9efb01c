/*
 * Formats point rows straight into a 64 KiB block and passes it to the stream when the next row
 * might not fit, at the end, and on destruction.
 */
#include "dump/row_writer.h"

#include <algorithm>

#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"

namespace mapdb {
namespace {

constexpr std::size_t kRowBlock = 64 * 1024;

}  // namespace

// row_room_ is an upper bound: six numbers with a byte after each, plus the missing text and the
// line end, although a row holds either coordinates or the missing text.
RowWriter::RowWriter(std::ostream& out, char separator, std::string_view missing,
                     std::string_view line_end)
    : out_(out),
      separator_(separator),
      missing_(missing),
      line_end_(line_end),
      rows_(std::make_unique<char[]>(kRowBlock)),
      row_room_(6 * (kRealTextRoom + 1) + missing_.size() + line_end_.size()) {}

RowWriter::~RowWriter() {
  write_rows();
}

void RowWriter::point(const PointEntry& point) {
  // Making room before the row starts lets the writes below go without bounds checks.
  if (kRowBlock - used_ < row_room_) write_rows();
  char* at = rows_.get() + used_;
  for (const float field : {point.identifier, point.code, point.first, point.last}) {
    at = write_real(at, field);
    *at++ = separator_;
  }
  if (point.has_coordinates) {
    at = write_coordinate(at, variant_, point.latitude_or_x);
    *at++ = separator_;
    at = write_coordinate(at, variant_, point.longitude_or_y);
  } else {
    at = std::copy(missing_.begin(), missing_.end(), at);
  }
  at = std::copy(line_end_.begin(), line_end_.end(), at);
  used_ = static_cast<std::size_t>(at - rows_.get());
}

void RowWriter::end() {
  write_rows();
  out_.flush();
}

void RowWriter::write_rows() {
  out_.write(rows_.get(), static_cast<std::streamsize>(used_));
  used_ = 0;
}

}  // namespace mapdb
