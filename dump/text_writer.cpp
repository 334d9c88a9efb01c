// The default format: the header counts, the title and the corners, then one line per point.

#include <ostream>

#include "dump/dump_text.h"
#include "dump/dump_writer.h"
#include "dump/row_writer.h"
#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"
#include "mapdb/title_text.h"

namespace mapdb {
namespace {

// Writes only the heading itself; the point lines come from RowWriter, set up here with its
// separator and line end.
class TextWriter final : public RowWriter {
 public:
  explicit TextWriter(std::ostream& out) : RowWriter(out, ' ', "- -", "\n") {}

  void begin(const DumpHeader& header) override {
    // Set before the text is built: the names and the coordinates below are all written for this
    // variant.
    variant_ = header.variant;
    std::string text = "data base: " + header.name + " (" + variant_name(variant_) + ")\n";
    text += "point count: " + real_text(header.counts.point_count) + "\n";
    text += "header record count: " + real_text(header.counts.header_record_count) + "\n";
    text += "last coordinate record: " + real_text(header.counts.last_coordinate_record) + "\n";
    text += "title: \"" + title_text(header.title) + "\"\n";
    // Corners keep the order of the header's table, and corner_name is asked with the same row
    // number, so name and values stay paired.
    for (int row = 0; row < 4; ++row) {
      text += std::string(corner_name(variant_, row)) + " corner: ";
      append_coordinate(text, variant_, header.corners[row].first);
      text += ' ';
      append_coordinate(text, variant_, header.corners[row].second);
      text += '\n';
    }
    // Column names for the point lines, hence last. The std::string in front makes + join text,
    // which two plain C strings cannot do.
    text += std::string("identifier code first last ") + first_coordinate_name(variant_) + " " +
            second_coordinate_name(variant_) + "\n";
    out_ << text;
  }
};

}  // namespace

std::unique_ptr<DumpWriter> make_text_writer(std::ostream& out) {
  return std::make_unique<TextWriter>(out);
}

}  // namespace mapdb
