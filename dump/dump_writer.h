#pragma once
// The output formats of mapdbdump. A writer gets the data base's header, then its points one
// at a time, then the end; it writes as it goes and holds no point (but a picture, which
// holds the dots it labels until all are known, and the dots of every code but its commonest
// until their code's turn).

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "mapdb/map_database.h"
#include "mapdb/map_database_reader.h"

namespace mapdb {

enum class DumpFormat { Text, Csv, GeoJson, Svg };

// What every format may show before the points.
struct DumpHeader {
  std::string name;  // the data base name
  MapVariant variant = MapVariant::Geographic;
  IndexHeader counts;
  std::string title;  // the title record's bytes
  CornerTable corners{};
};

class DumpWriter {
 public:
  virtual ~DumpWriter() = default;
  virtual void begin(const DumpHeader& header) = 0;
  virtual void point(const PointEntry& point) = 0;
  virtual void end() = 0;
};

// The page position of a point: the extent of the corners and points to be drawn.
struct DrawingExtent {
  double min_x = 0.0;
  double max_x = 0.0;
  double min_y = 0.0;
  double max_y = 0.0;
  bool empty = true;
  void add(double x, double y);
};

// The point codes that get a colour of their own in a picture; the points of further codes
// share one.
inline constexpr std::size_t kColouredCodes = 10;
// Up to this many points a picture labels each with its identifier where a place beside its
// dot is free (it holds them until all are placed); beyond it the labels are left out.
inline constexpr std::uint64_t kMostLabelledPoints = 10000;

struct CodeCount {
  float code = 0.0f;
  std::uint64_t points = 0;
};

// What a picture must know before its first element: the extent sets the scale of the page,
// the codes and the number of points the legend and whether points are labelled.
struct PictureContents {
  DrawingExtent extent;
  std::vector<CodeCount> codes;    // the first kColouredCodes codes met, in that order
  std::uint64_t other_points = 0;  // the points of further codes
  std::uint64_t points = 0;        // every point drawn
  // The name of the reference system in a .prj file beside the data base; empty when none.
  std::string reference_system;
  void add_point(double x, double y, float code);
};

std::unique_ptr<DumpWriter> make_text_writer(std::ostream& out);
std::unique_ptr<DumpWriter> make_csv_writer(std::ostream& out);
std::unique_ptr<DumpWriter> make_geojson_writer(std::ostream& out);
std::unique_ptr<DumpWriter> make_svg_writer(std::ostream& out, const PictureContents& contents);

}  // namespace mapdb
