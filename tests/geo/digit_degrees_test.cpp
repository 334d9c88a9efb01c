#include "geo/digit_degrees.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "geo/point_line.h"
#include "services/input/number_grammar.h"

namespace mapdb {
namespace {

// The general sum of the numbers the fields give, as every other line is read.
std::uint64_t general_sum(std::uint64_t degrees, std::uint64_t minutes, std::uint64_t thousandths,
                          bool negative) {
  const double seconds = common_number::decimal_value(thousandths, -3, false);
  return std::bit_cast<std::uint64_t>(dms_to_degrees(
      negative ? -1.0 : 1.0, static_cast<double>(degrees), static_cast<double>(minutes), seconds));
}

void expect_general_sum(std::uint64_t degrees, std::uint64_t minutes, std::uint64_t thousandths,
                        bool negative) {
  const std::uint64_t expected = general_sum(degrees, minutes, thousandths, negative);
  ASSERT_EQ(std::bit_cast<std::uint64_t>(
                digit_degrees::degrees_of_digits(degrees, minutes, thousandths, negative)),
            expected)
      << "estimated " << degrees << " " << minutes << " " << thousandths;
}

// Every seconds field for degrees and minutes where the seconds weigh most (no degrees, no or
// few minutes: there the estimate leaves most sums to the general one) and least (999, 99),
// and at the edges of the minutes' table; then random fields of every size.
TEST(DigitDegrees, TheEstimateGivesTheGeneralSum) {
  struct Head {
    std::uint64_t degrees, minutes;
  };
  for (const Head head : {Head{0, 0}, Head{0, 1}, Head{1, 0}, Head{3, 59}, Head{999, 99}}) {
    for (std::uint64_t thousandths = 0; thousandths < 100'000; ++thousandths) {
      expect_general_sum(head.degrees, head.minutes, thousandths, thousandths % 2 == 1);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  std::mt19937_64 random(11);
  for (int i = 0; i < 500'000; ++i) {
    const std::uint64_t degrees = random() % (i % 2 == 0 ? 10 : 1000);
    expect_general_sum(degrees, random() % 100, random() % 100'000, random() % 2 == 1);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Sums the estimate cannot settle, for it is within a few units of the 64-bit rounding of a
// halfway point between two 8-byte reals.
TEST(DigitDegrees, SumsNearAHalfwayPoint) {
  expect_general_sum(0, 0, 87, false);
  expect_general_sum(0, 0, 88, true);
  expect_general_sum(0, 0, 0, true);  // -0, as the general sum signs it
  expect_general_sum(0, 0, 0, false);
}

}  // namespace
}  // namespace mapdb
