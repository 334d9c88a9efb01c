// A header line, then one row per point; a point whose coordinate record is missing has its
// two coordinate fields empty.

#include <ostream>

#include "dump/dump_text.h"
#include "dump/dump_writer.h"

namespace mapdb {
namespace {

class CsvWriter final : public DumpWriter {
 public:
  explicit CsvWriter(std::ostream& out) : out_(out) {}

  void begin(const DumpHeader& header) override {
    variant_ = header.variant;
    out_ << "identifier,code,first_record,last_record," << first_coordinate_name(variant_) << ','
         << second_coordinate_name(variant_) << "\r\n";
  }

  void point(const PointEntry& point) override {
    line_.clear();
    append_point_row(line_, point, variant_, ',', ",");
    line_ += "\r\n";
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }

  void end() override { out_.flush(); }

 private:
  std::ostream& out_;
  MapVariant variant_ = MapVariant::Geographic;
  std::string line_;
};

}  // namespace

std::unique_ptr<DumpWriter> make_csv_writer(std::ostream& out) {
  return std::make_unique<CsvWriter>(out);
}

}  // namespace mapdb
