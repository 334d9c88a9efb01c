#pragma once
// The formats of one line per point (text and CSV): their rows share the fields and differ
// only in the separator, the stand-in for missing coordinates and the line end.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "dump/dump_writer.h"
#include "dump/output_block.h"

namespace mapdb {

class RowWriter : public DumpWriter {
 public:
  RowWriter(std::ostream& out, char separator, std::string_view missing, std::string_view line_end);

  // One row of fields: identifier, code, first and last record, the two coordinates, or
  // `missing` in their place when the point has no coordinate record.
  void point(const PointEntry& point) override;
  void end() override;

 protected:
  std::ostream& out_;
  MapVariant variant_ = MapVariant::Geographic;

 private:
  char separator_;
  std::string missing_;
  std::string line_end_;
  std::size_t row_room_;  // the most a row can take
  // Last: on the way out of a reading that failed, the rows before the failure are written.
  OutputBlock rows_;
};

}  // namespace mapdb
