#pragma once
// The formats of one line per point (text and CSV): their rows share the fields and differ
// only in the separator, the stand-in for missing coordinates and the line end.

#include <ostream>
#include <string>
#include <string_view>

#include "dump/dump_writer.h"

namespace mapdb {

class RowWriter : public DumpWriter {
 public:
  RowWriter(std::ostream& out, char separator, std::string_view missing, std::string_view line_end)
      : out_(out), separator_(separator), missing_(missing), line_end_(line_end) {}

  void point(const PointEntry& point) override;
  void end() override { out_.flush(); }

 protected:
  std::ostream& out_;
  MapVariant variant_ = MapVariant::Geographic;

 private:
  char separator_;
  std::string missing_;
  std::string line_end_;
  std::string line_;
};

}  // namespace mapdb
