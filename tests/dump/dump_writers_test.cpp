// The number texts of mapdbdump's formats, with points handed to the writers directly: the
// CSV's coordinates in the shortest digits that read back as the stored real.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "dump/dump_writer.h"

namespace mapdb {
namespace {

std::string csv_row(MapVariant variant, double a, double b) {
  std::ostringstream out;
  const auto writer = make_csv_writer(out);
  DumpHeader header;
  header.variant = variant;
  writer->begin(header);
  PointEntry point;
  point.identifier = 7;
  point.code = 3;
  point.first = point.last = 6;
  point.has_coordinates = true;
  point.latitude_or_x = a;
  point.longitude_or_y = b;
  writer->point(point);
  writer->end();
  const std::string text = out.str();
  return text.substr(text.find("\r\n") + 2);
}

TEST(CsvNumbers, NonWholeCoordinatesInTheShortestDigitsThatReadBack) {
  // Each a value where fewer digits read back as another real, or more digits are not the
  // shortest: 15, 16 or 17 significant digits, or a fixed count, each fail one of them.
  struct Case {
    double latitude;
    double longitude;
    const char* row;
  };
  const Case geographic[] = {
      {34.01694444444445, -118.1, "7,3,6,6,34.01694444444445,-118.1\r\n"},
      {0.30000000000000004, 0.1, "7,3,6,6,0.30000000000000004,0.1\r\n"},
      {123456789.12345679, 1.0 / 3.0, "7,3,6,6,123456789.12345679,0.3333333333333333\r\n"},
      {2500000000000000.5, 1e-05, "7,3,6,6,2500000000000000.5,1e-05\r\n"},
      {-66.66666666666666, 5e-324, "7,3,6,6,-66.66666666666666,5e-324\r\n"},
  };
  for (const Case& c : geographic) {
    const std::string row = csv_row(MapVariant::Geographic, c.latitude, c.longitude);
    EXPECT_EQ(row, c.row);
    const char* numbers = row.c_str() + 8;
    char* end = nullptr;
    EXPECT_EQ(std::strtod(numbers, &end), c.latitude) << row;
    EXPECT_EQ(std::strtod(end + 1, nullptr), c.longitude) << row;
  }
  // A planar coordinate is a 4-byte real: its own shortest digits, not those of the double
  // it widens to (0.1f is 0.10000000149011612).
  EXPECT_EQ(csv_row(MapVariant::Planar, 0.1f, 1.1f), "7,3,6,6,0.1,1.1\r\n");
  EXPECT_EQ(csv_row(MapVariant::Planar, 1234567.8f, -0.3f), "7,3,6,6,1234567.8,-0.3\r\n");
}

}  // namespace
}  // namespace mapdb
