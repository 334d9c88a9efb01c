#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "geo/point_line.h"
#include "geo/sheet_types.h"
#include "services/input/number_grammar.h"
#include "tests/support/error_of.h"

namespace mapdb {
namespace {

TEST(DmsToDegrees, WideIntermediatesGiveExactSheetCorners) {
  EXPECT_EQ(dms_to_degrees(1.0, 4, 37, 30), 4.625);
  EXPECT_EQ(dms_to_degrees(1.0, 34, 52, 30), 34.875);
  EXPECT_EQ(dms_to_degrees(-1.0, 118, 7, 30), -118.125);
  // Negative parts count by magnitude; the sign comes from the hemisphere alone.
  EXPECT_EQ(dms_to_degrees(1.0, -3, 0, 0), 3.0);
  // 34 deg 01 min 01 sec: the 8-byte file real 80 F3 6A E2 59 11 08 86, that is exponent
  // 0x86 (2^5) and the 55-bit mantissa 0x08_1159_E26A_F380.
  const std::uint64_t mantissa55 = 0x081159E26AF380ull;
  const std::uint64_t bits = (std::uint64_t{1023 + 5} << 52) | (mantissa55 >> 3);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(dms_to_degrees(1.0, 34, 1, 1)), bits);
}

// The sum runs degrees + minutes / 60, then + seconds / 3600: summed in another order (the two
// fractions first) each of these rounds to a neighbouring 8-byte real.
TEST(DmsToDegrees, SumsInTheOrderDegreesMinutesSeconds) {
  struct Case {
    double degrees, minutes, seconds, expected;
  };
  const Case cases[] = {
      {172, 44, 17.414, 172.73817055555557}, {159, 21, 52.912, 159.36469777777779},
      {45, 8, 45.103, 45.145861944444448},   {56, 8, 18.930, 56.13859166666667},
      {99, 12, 25.890, 99.20719166666666},   {67, 57, 33.698, 67.959360555555548},
      {180, 8, 55.530, 180.14875833333332},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dms_to_degrees(1.0, c.degrees, c.minutes, c.seconds), c.expected)
        << c.degrees << " " << c.minutes << " " << c.seconds;
    EXPECT_EQ(dms_to_degrees(-1.0, c.degrees, c.minutes, c.seconds), -c.expected);
  }
}

// The sum with the table of whole minutes and the sign turned gives what the divisions and
// the product give: against those made here on random degrees, minutes (whole, fractional, 60
// and beyond, negative) and seconds, with both signs, and on zero.
TEST(DmsToDegrees, WholeMinutesAsTheirDivision) {
  std::mt19937_64 random(31);
  for (std::uint64_t m = 0; m < 60; ++m) {
    // All 64 bits: the difference of two such values is zero only when they are equal.
    const Extended divided = Extended::of(static_cast<double>(m)) / Extended::of(60.0);
    EXPECT_TRUE((kWholeMinutesInDegrees[m] - divided).is_zero()) << m;
  }
  for (int i = 0; i < 200'000; ++i) {
    const double degrees = i < 2 ? 0.0 : static_cast<double>(random() % 181);
    double minutes = static_cast<double>(random() % 64);
    if (i % 4 == 1) minutes += static_cast<double>(random() % 1000) / 1000.0;
    if (i % 8 == 2) minutes = -minutes;
    const double seconds = i < 2 ? 0.0 : static_cast<double>(random() % 60000) / 1000.0;
    if (i < 2) minutes = 0.0;
    const Extended sum =
        (Extended::of(degrees) + Extended::of(std::fabs(minutes)) / Extended::of(60.0)) +
        Extended::of(seconds) / Extended::of(3600.0);
    const double sign = i % 2 == 0 ? -1.0 : 1.0;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(dms_to_degrees(sign, degrees, minutes, seconds)),
              std::bit_cast<std::uint64_t>((Extended::of(sign) * sum).to_double()))
        << degrees << " " << minutes << " " << seconds;
  }
}

TEST(ValidateSheetCorner, WorkedCorners) {
  struct Case {
    int type;
    double latitude, longitude;
    bool valid;
  } cases[] = {
      {1, 34.875, -118.125, true},
      {1, 4.625, -70.0, true},
      {1, dms_to_degrees(1.0, 34, 50, 0), -118.125, false},
      {2, -33.75, -70.5, true},
      {4, 36.0, -121.0, false},
      {4, 36.0, -120.0, true},
      {3, 36.5, -121.0, true},
      {3, 36.25, -121.0, false},
      // More extents than a 16-bit count holds: off the grid, not an overflow.
      {1, 4096.0, 0.0, false},
      {1, 4095.875, 0.0, true},
      {4, 1.0, 65536.0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validate_sheet_corner(c.type, {c.latitude, c.longitude}), c.valid)
        << c.type << " " << c.latitude << " " << c.longitude;
  }
}

TEST(PointLineRoutines, IdentifierDigits) {
  EXPECT_FALSE(is_five_digit_identifier(""));
  EXPECT_FALSE(is_five_digit_identifier("0000A"));
  EXPECT_FALSE(is_five_digit_identifier("00 01"));
  EXPECT_FALSE(is_five_digit_identifier("/0000"));
  EXPECT_FALSE(is_five_digit_identifier("0000:"));
  EXPECT_TRUE(is_five_digit_identifier("123"));
  EXPECT_TRUE(is_five_digit_identifier("00001"));
}

// A point line converted in one pass, against its fields read one by one through the number
// grammar and summed by dms_to_degrees: the same error, or the same bits.
void check_against_the_grammar(const std::string& line) {
  auto field = [&](PointLineField f) { return text_to_number(cut_field(line, f)); };
  std::optional<GeographicPoint> got;
  double lat = 0, lon = 0;
  const int error = testing::error_of([&] { got = convert_point_line(line); });
  const int reference_error = testing::error_of([&] {
    lat = dms_to_degrees(latitude_sign(cut_field(line, kLatitudeLetterField)),
                         field(kLatitudeDegreesField), field(kLatitudeMinutesField),
                         field(kLatitudeSecondsField));
    lon = dms_to_degrees(longitude_sign(cut_field(line, kLongitudeLetterField)),
                         field(kLongitudeDegreesField), field(kLongitudeMinutesField),
                         field(kLongitudeSecondsField));
  });
  ASSERT_EQ(error, reference_error) << line;
  if (error != 0) return;
  ASSERT_EQ(got.has_value(), is_five_digit_identifier(cut_field(line, kIdentifierField))) << line;
  if (!got) return;
  ASSERT_EQ(std::bit_cast<std::uint64_t>(got->latitude), std::bit_cast<std::uint64_t>(lat)) << line;
  ASSERT_EQ(std::bit_cast<std::uint64_t>(got->longitude), std::bit_cast<std::uint64_t>(lon))
      << line;
  ASSERT_EQ(got->identifier, static_cast<float>(field(kIdentifierField))) << line;
}

// The fields of a point line read in one pass against the general number grammar: random
// lines of digits, points, blanks, signs, exponents and letters, long and short.
TEST(PointLineRoutines, FieldsGiveWhatTheNumberGrammarGives) {
  std::mt19937_64 random(3);
  static const char kAlphabet[] = "0000123456789.. -+EDNSWe&%x";
  for (int i = 0; i < 200'000; ++i) {
    std::string line = "0000" + std::to_string(random() % 10);
    const std::size_t length = 5 + random() % 34;
    while (line.size() < length) line += kAlphabet[random() % (sizeof kAlphabet - 1)];
    check_against_the_grammar(line);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Well-formed lines, and lines one or two characters away from well-formed, against the
// same grammar: the lines nearly every point file holds and the edges of their layout.
TEST(PointLineRoutines, WellFormedLinesGiveWhatTheNumberGrammarGives) {
  std::mt19937_64 random(5);
  static const char kOdd[] = "0 9.,-+E/:\x00\xFA\xFFNnEeSW";
  auto digit = [&] { return static_cast<char>('0' + random() % 10); };
  for (int i = 0; i < 200'000; ++i) {
    std::string line = "00000dd mm ss.sssNddd mm ss.sssW";
    for (char& c : line) {
      if (c == 'd' || c == 'm' || c == 's') c = digit();
    }
    line[4] = digit();
    line[17] = "NnSs "[random() % 5];
    line[31] = "EeWw "[random() % 5];
    for (int changes = static_cast<int>(random() % 3); changes > 0; --changes) {
      line[random() % line.size()] = kOdd[random() % (sizeof kOdd - 1)];
    }
    if (random() % 8 == 0) line += kOdd[random() % (sizeof kOdd - 1)];
    if (random() % 8 == 0) line.pop_back();
    if (!is_five_digit_identifier(cut_field(line, kIdentifierField))) {
      ASSERT_FALSE(convert_point_line(line).has_value()) << line;  // dropped, nothing read
      continue;
    }
    check_against_the_grammar(line);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace mapdb
