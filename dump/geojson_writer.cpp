// RFC 7946 GeoJSON: a feature collection of the sheet outline, a polygon through the four
// corners in their order and back to the first, and one point feature per point with its
// identifier, code and record numbers as properties. Positions are [longitude, latitude]; a
// planar data base keeps its own [X, Y] and says that it has no geographic reference. A data
// base written through the GDAL driver may have its reference beside it in NAME.prj: it is
// given as the legacy "crs" member, which GIS tools still read.

#include <ostream>

#include "dump/dump_text.h"
#include "dump/dump_writer.h"
#include "dump/output_block.h"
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
  explicit GeoJsonWriter(std::ostream& out) : out_(out), text_(out) {}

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
    text_.append(text);
    for (int row = 0; row <= 4; ++row) {
      const auto& [a, b] = header.corners[row % 4];
      char* at = text_.room(kPositionRoom + 1);
      if (row > 0) *at++ = ',';
      text_.advance_to(write_position(at, a, b));
    }
    text_.append("]]}}");
  }

  void point(const PointEntry& point) override {
    char* at = text_.room(kPointRoom);
    at = put(at, ",\n{\"type\":\"Feature\",\"properties\":{\"identifier\":");
    at = write_real(at, point.identifier);
    at = put(at, ",\"code\":");
    at = write_real(at, point.code);
    at = put(at, ",\"first_record\":");
    at = write_real(at, point.first);
    at = put(at, ",\"last_record\":");
    at = write_real(at, point.last);
    if (point.has_coordinates) {
      at = put(at, "},\"geometry\":{\"type\":\"Point\",\"coordinates\":");
      at = write_position(at, point.latitude_or_x, point.longitude_or_y);
      at = put(at, "}}");
    } else {
      at = put(at, "},\"geometry\":null}");  // the coordinate file ends before its record
    }
    text_.advance_to(at);
  }

  void end() override {
    text_.append("\n]}\n");
    text_.write_out();
    out_.flush();
  }

 private:
  static constexpr std::size_t kPositionRoom = 2 * kRealTextRoom + 3;
  static constexpr std::size_t kPointRoom = 4 * kRealTextRoom + kPositionRoom + 160;

  char* write_position(char* at, double a, double b) const noexcept {
    *at++ = '[';
    at = write_coordinate(at, variant_, drawing_x(variant_, a, b));
    *at++ = ',';
    at = write_coordinate(at, variant_, drawing_y(variant_, a, b));
    *at++ = ']';
    return at;
  }

  std::ostream& out_;
  MapVariant variant_ = MapVariant::Geographic;
  OutputBlock text_;
};

}  // namespace

std::unique_ptr<DumpWriter> make_geojson_writer(std::ostream& out) {
  return std::make_unique<GeoJsonWriter>(out);
}

}  // namespace mapdb
