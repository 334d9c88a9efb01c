// RFC 7946 GeoJSON: a feature collection of the sheet outline, a polygon through the four
// corners in their order and back to the first, and one point feature per point with its
// identifier, code and record numbers as properties. Positions are [longitude, latitude]; a
// planar data base keeps its own [X, Y] and says that it has no geographic reference. A data
// base written through the GDAL driver may have its reference beside it in NAME.prj: it is
// given as the legacy "crs" member, which GIS tools still read.

#include <ostream>

#include "dump/dump_text.h"
#include "dump/dump_writer.h"
#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"
#include "mapdb/title_text.h"
#include "services/errors/runtime_error.h"
#include "services/files/file.h"
#include "services/files/file_system.h"

namespace mapdb {
namespace {

// The WKT of NAME.prj, or "" when there is none (or it is not a small text file).
std::string reference_beside(const std::string& name) {
  constexpr std::size_t kLargest = 65536;
  try {
    const std::unique_ptr<File> file = File::open_input(posix_file_system(), name + ".prj");
    std::string text(kLargest + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
      const std::size_t n = file->read(text.data() + got, text.size() - got);
      if (n == 0) break;
      got += n;
    }
    if (got > kLargest) return "";
    text.resize(got);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  } catch (const RuntimeError&) {
    return "";
  }
}

class GeoJsonWriter final : public DumpWriter {
 public:
  explicit GeoJsonWriter(std::ostream& out) : out_(out) {}

  void begin(const DumpHeader& header) override {
    variant_ = header.variant;
    const std::string title = json_string(title_text(header.title));
    // The data base name is left out: it is a file name, in no known character set.
    std::string text = "{\"type\":\"FeatureCollection\",\n\"title\":" + title + ",\n";
    const std::string reference = reference_beside(header.name);
    if (!reference.empty()) {
      text +=
          "\"crs\":{\"type\":\"name\",\"properties\":{\"name\":" + json_string(reference) + "}},\n";
    }
    if (variant_ == MapVariant::Planar) {
      text += reference.empty()
                  ? "\"note\":\"planar data base: positions are its own X and Y, not WGS 84 "
                    "longitude and latitude, with no geographic reference\",\n"
                  : "\"note\":\"planar data base: positions are its own X and Y, in the "
                    "reference of \\\"crs\\\" (its .prj file), not WGS 84\",\n";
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
