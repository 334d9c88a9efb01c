// A header line, then one row per point; a point whose coordinate record is missing has its
// two coordinate fields empty.

#include <ostream>

#include "dump/dump_text.h"
#include "dump/dump_writer.h"
#include "dump/row_writer.h"
#include "mapdb/coordinates.h"

namespace mapdb {
namespace {

class CsvWriter final : public RowWriter {
 public:
  explicit CsvWriter(std::ostream& out) : RowWriter(out, ',', ",", "\r\n") {}

  void begin(const DumpHeader& header) override {
    variant_ = header.variant;
    out_ << "identifier,code,first_record,last_record," << first_coordinate_name(variant_) << ','
         << second_coordinate_name(variant_) << "\r\n";
  }
};

}  // namespace

std::unique_ptr<DumpWriter> make_csv_writer(std::ostream& out) {
  return std::make_unique<CsvWriter>(out);
}

}  // namespace mapdb
