#pragma once
// The output formats of mapdbdump. A writer gets the data base's header, then its points one
// at a time, then the end; it writes as it goes and holds no point.

#include <iosfwd>
#include <memory>
#include <string>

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

// The plane a variant is drawn in: longitude and latitude, or X and Y.
double drawing_x(MapVariant variant, double a, double b) noexcept;
double drawing_y(MapVariant variant, double a, double b) noexcept;

std::unique_ptr<DumpWriter> make_text_writer(std::ostream& out);
std::unique_ptr<DumpWriter> make_csv_writer(std::ostream& out);
std::unique_ptr<DumpWriter> make_geojson_writer(std::ostream& out);
// The extent of everything to be drawn must be known before the first element: it sets the
// scale of the page.
std::unique_ptr<DumpWriter> make_svg_writer(std::ostream& out, const DrawingExtent& extent);

}  // namespace mapdb
