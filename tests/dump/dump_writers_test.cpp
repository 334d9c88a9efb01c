// The number texts of mapdbdump's formats, with points handed to the writers directly: the
// CSV's coordinates in the shortest digits that read back as the stored real, and the
// picture's page numbers as "%.2f" writes them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dump/dump_writer.h"
#include "dump/page_number.h"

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

std::string printf_text(double x) {
  char text[400];
  std::snprintf(text, sizeof text, "%.2f", x);
  return text;
}

std::string page_text(double x) {
  std::string text;
  append_page_number(text, x);
  return text;
}

TEST(PageNumbers, TheTextOfPrintfTwoDecimalsAndTheHundredthsKeepIt) {
  std::vector<double> values = {0.0,
                                -0.0,
                                -0.001,
                                0.005,
                                0.015,
                                0.125,
                                2.675,
                                1.005,
                                -52.125,
                                19999999.995,
                                20000000.0,
                                21474836.47,
                                1e300,
                                -1e300,
                                5e-324,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN()};
  // Halves of a hundredth held exactly or nearly, where rounding the product by 100 and
  // rounding the exact value part.
  for (int k = -4000; k <= 4000; ++k) values.push_back(k / 8.0 + 0.005);
  for (int k = 0; k <= 100000; ++k) values.push_back(k / 1000.0);
  std::mt19937_64 numbers(31);
  std::uniform_real_distribution<double> page(-100.0, 1200.0);
  for (int k = 0; k < 200000; ++k) values.push_back(page(numbers));

  for (const double x : values) {
    std::string expected = printf_text(x);
#ifdef _WIN32
    // The C library there writes a NaN without its sign; the page text is the same everywhere.
    if (std::isnan(x)) expected = std::signbit(x) ? "-nan" : "nan";
#endif
    ASSERT_EQ(page_text(x), expected) << x;
    if (const auto hundredths = page_hundredths(x)) {
      char text[16];
      ASSERT_EQ(std::string(text, write_page_hundredths(text, *hundredths)), expected) << x;
    } else {
      ASSERT_FALSE(std::fabs(x) < 1e7) << x;  // every page position has them
    }
  }
}

}  // namespace
}  // namespace mapdb
