#include "dump/row_writer.h"

#include "dump/dump_text.h"

namespace mapdb {

void RowWriter::point(const PointEntry& point) {
  line_.clear();
  append_point_row(line_, point, variant_, separator_, missing_);
  line_ += line_end_;
  out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

}  // namespace mapdb
