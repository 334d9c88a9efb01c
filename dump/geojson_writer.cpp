// RFC 7946 GeoJSON: a feature collection of the sheet outline, a polygon through the four
// corners in their order and back to the first, and one point feature per point with its
// identifier, code and record numbers as properties. Positions are [longitude, latitude]; a
// planar data base keeps its own [X, Y] and says that it has no geographic reference.

#include <ostream>

#include "dump/dump_text.h"
#include "dump/dump_writer.h"
#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"
#include "mapdb/title_text.h"

namespace mapdb {
namespace {

class GeoJsonWriter final : public DumpWriter {
 public:
  explicit GeoJsonWriter(std::ostream& out) : out_(out) {}

  void begin(const DumpHeader& header) override {
    variant_ = header.variant;
    const std::string title = json_string(title_text(header.title));
    // The data base name is left out: it is a file name, in no known character set.
    std::string text = "{\"type\":\"FeatureCollection\",\n\"title\":" + title + ",\n";
    if (variant_ == MapVariant::Planar) {
      text +=
          "\"note\":\"planar data base: positions are its own X and Y, with no geographic "
          "reference\",\n";
    }
    text += "\"features\":[\n";
    text +=
        "{\"type\":\"Feature\",\"properties\":{\"feature\":\"sheet outline\",\"title\":" + title +
        "},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
    for (int row = 0; row <= 4; ++row) {
      const auto& [a, b] = header.corners[row % 4];
      if (row > 0) text += ',';
      append_position(text, a, b);
    }
    text += "]]}}";
    out_ << text;
  }

  void point(const PointEntry& point) override {
    line_ = ",\n{\"type\":\"Feature\",\"properties\":{\"identifier\":";
    append_real(line_, point.identifier);
    line_ += ",\"code\":";
    append_real(line_, point.code);
    line_ += ",\"first_record\":";
    append_real(line_, point.first);
    line_ += ",\"last_record\":";
    append_real(line_, point.last);
    if (point.has_coordinates) {
      line_ += "},\"geometry\":{\"type\":\"Point\",\"coordinates\":";
      append_position(line_, point.latitude_or_x, point.longitude_or_y);
      line_ += "}}";
    } else {
      line_ += "},\"geometry\":null}";  // the coordinate file ends before its record
    }
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }

  void end() override {
    out_ << "\n]}\n";
    out_.flush();
  }

 private:
  void append_position(std::string& text, double a, double b) const {
    text += '[';
    append_coordinate(text, variant_, drawing_x(variant_, a, b));
    text += ',';
    append_coordinate(text, variant_, drawing_y(variant_, a, b));
    text += ']';
  }

  std::ostream& out_;
  MapVariant variant_ = MapVariant::Geographic;
  std::string line_;
};

}  // namespace

std::unique_ptr<DumpWriter> make_geojson_writer(std::ostream& out) {
  return std::make_unique<GeoJsonWriter>(out);
}

}  // namespace mapdb
