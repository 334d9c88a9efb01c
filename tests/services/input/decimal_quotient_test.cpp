#include "services/input/decimal_quotient.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "services/input/extended.h"

namespace mapdb {
namespace {

std::uint64_t stepwise(std::uint64_t significand, std::size_t decimals) {
  const SoftExtended::Divisor power{SoftExtended::whole(decimal_quotient::kPowers[decimals])};
  return std::bit_cast<std::uint64_t>((SoftExtended::whole(significand) / power).to_double());
}

// Random significands of every length against the quotient made step by step. Where the
// CPU's one rounding gives another real than the two roundings (some hundreds of these
// cases), the quotient must be declined; every one it gives must be the stepwise one.
TEST(DecimalQuotient, GivesTheStepwiseQuotientOrDeclines) {
  std::mt19937_64 random(5);
  int double_roundings = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const std::size_t decimals = 1 + random() % decimal_quotient::kMostDecimals;
    const std::uint64_t significand = (random() >> (11 + random() % 50)) | 1;
    const std::uint64_t expected = stepwise(significand, decimals);
    const double once = static_cast<double>(significand) / decimal_quotient::kRealPowers[decimals];
    double value = 0;
    const bool given = decimal_quotient::try_quotient(significand, decimals, value);
    if (std::bit_cast<std::uint64_t>(once) != expected) {
      ++double_roundings;
      ASSERT_FALSE(given) << significand << " / 10^" << decimals;
    }
    if (given) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(value), expected)
          << significand << " / 10^" << decimals;
    }
  }
  EXPECT_GT(double_roundings, 50);
}

// Quotients that are powers of two, exact or not, and the common forms of planar numbers.
TEST(DecimalQuotient, PowersOfTwoAndCommonDecimals) {
  struct Case {
    std::uint64_t significand;
    std::size_t decimals;
  };
  for (const Case c : {Case{25, 2}, Case{5, 1}, Case{125, 3}, Case{99999999999999, 14},
                       Case{123456789, 2}, Case{7, 18}, Case{9007199254740991, 1}}) {
    double value = 0;
    if (decimal_quotient::try_quotient(c.significand, c.decimals, value)) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(value), stepwise(c.significand, c.decimals))
          << c.significand << " / 10^" << c.decimals;
    }
  }
  double value = 0;
  EXPECT_TRUE(decimal_quotient::try_quotient(25, 2, value));  // 0.25 exactly
  EXPECT_EQ(value, 0.25);
}

}  // namespace
}  // namespace mapdb
