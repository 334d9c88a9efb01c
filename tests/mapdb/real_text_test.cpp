// Reals as text: the whole numbers taken by the fast path come out exactly as the general
// shortest form gives them.

#include "mapdb/real_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace mapdb {
namespace {

// The rule itself: the shortest digits, plain from 1 up to 10^16, with an exponent elsewhere.
template <typename Real>
std::string general(Real x) {
  char text[64];
  const Real magnitude = std::fabs(x);
  const auto end = magnitude >= 1 && magnitude < static_cast<Real>(1e16)
                       ? std::to_chars(text, text + sizeof text, x, std::chars_format::fixed).ptr
                       : std::to_chars(text, text + sizeof text, x).ptr;
  return std::string(text, end);
}

template <typename Real>
void expect_general(const std::vector<Real>& values) {
  for (const Real x : values) {
    for (const Real signed_x : {x, -x}) {
      ASSERT_EQ(real_text(signed_x), general(signed_x)) << static_cast<double>(signed_x);
    }
  }
}

TEST(RealText, WholeNumbersAsTheGeneralShortestFormGivesThem) {
  std::vector<float> singles;
  for (float x = 0; x <= 70000; ++x) singles.push_back(x);
  for (double x = 70000; x <= 0x1p40; x = std::floor(x * 1.0007) + 1) {
    singles.push_back(static_cast<float>(x));
  }
  // About the last whole numbers a single holds exactly, and the fractions around 1.
  for (float x : {0x1p24f - 1, 0x1p24f, 0x1p24f + 2, 0x1p25f, 1e10f, 0.5f, 1.5f, 0.9999999f}) {
    singles.push_back(x);
  }
  expect_general(singles);

  std::vector<double> doubles = {0.0,        1.0,    7.0,        123456789012345.0,
                                 0x1p53 - 1, 0x1p53, 0x1p53 + 2, 1e15,
                                 1e16,       1e17,   34.875,     0.1};
  for (double x = 1; x < 0x1p60; x = std::floor(x * 1.37) + 1) doubles.push_back(x);
  // Each length of digits at both its ends.
  for (double power = 1; power <= 1e16; power *= 10) {
    for (const double x : {power - 1, power, power + 1}) doubles.push_back(x);
  }
  expect_general(doubles);
}

}  // namespace
}  // namespace mapdb
