#include "services/input/number_grammar.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <variant>

#include "services/errors/runtime_error.h"
#include "tests/support/error_of.h"

namespace mapdb {
namespace {

using testing::error_of;

struct ValueCase {
  const char* text;
  double value;
  // Characters taken, counting blanks between the parts but not those after the last one:
  // "\t1\r\n2 ," gives 5, and text without a number gives 0.
  std::size_t length;
  // False as soon as a point or an exponent was read, whatever the value: "1E3%" is 1000 but not
  // plain, while "5#" is.
  bool plain;
};

TEST(NumberGrammar, ValuesAndLengths) {
  const ValueCase cases[] = {
      {"", 0, 0, true},
      {"   ", 0, 0, true},
      {"abc", 0, 0, true},
      {"12abc", 12, 2, true},
      {"1 2", 12, 3, true},
      {"- 5", -5, 3, true},
      {"\t1\r\n2 ,", 12, 5, true},
      {"+.5", 0.5, 3, false},
      {".5.5", 0.5, 2, false},
      {"-", 0, 1, true},
      {"-0", 0, 2, true},
      {"1E3", 1000, 3, false},
      {"1D3", 1000, 3, false},
      {"1e+3", 1000, 4, false},
      {"25d-1", 2.5, 5, false},
      {"1E", 1, 2, false},
      {"1E-", 1, 3, false},
      {"E5", 0, 0, true},
      {"1E-400", 0, 6, false},
      {"-1E-400", 0, 7, false},
      {"0.1", 0.1, 3, false},
      {"&HFFFF", -1, 6, true},
      {"&h7fff", 32767, 6, true},
      {"&H8000", -32768, 6, true},
      {"&O777", 511, 5, true},
      {"&777", 511, 4, true},
      {"&78", 7, 2, true},
      {"&H", 0, 2, true},
      {"5#", 5, 2, true},
      {"5!", 5, 2, true},
      {"5%", 5, 2, true},
      {"32767%", 32767, 6, true},
      {"5&", 5, 2, true},
      {"1E3%", 1000, 4, false},
      {"2.0&", 2, 4, false},
      {"&HFFFF%", -1, 7, true},
      // Digits past the 18th count as zeros; the rest keep moving the point.
      {"100000000000000000009", 1e20, 21, true},
      {"1234567890123456789012", 1234567890123456780000.0, 22, true},
      // 2^53 + 1 exactly after the cut, so it rounds to even; with its further digits it
      // would round up. Leading zeros use up none of the 18.
      {"9007199254740993.00001", 9007199254740992.0, 22, false},
      {"0009007199254740993.0009", 9007199254740992.0, 24, false},
      // The 18th significant digit counts (it lifts 2^53 + 1, a tie, above the tie); the
      // 19th does not.
      {"9007199254740993.05", 9007199254740994.0, 19, false},
      {"9007199254740993.051", 9007199254740994.0, 20, false},
      {"9007199254740993.005", 9007199254740992.0, 20, false},
      {"1.7976931348623157E308", DBL_MAX, 22, false},
      {"4.9E-324", 4.9406564584124654e-324, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ScannedNumber n = scan_number(c.text);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(n.value), std::bit_cast<std::uint64_t>(c.value))
        << n.value;
    EXPECT_EQ(n.length, c.length);
    EXPECT_EQ(n.plain_integer, c.plain);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(text_to_number(c.text)),
              std::bit_cast<std::uint64_t>(c.value));
  }
}

TEST(NumberGrammar, ErrorsOfTheScan) {
  const std::pair<const char*, int> cases[] = {
      {"1E309", 6},    {"-1E309", 6}, {"1.8E308", 6}, {"&H10000", 6},
      {"&O200000", 6}, {"2.5%", 13},  {"32768%", 13}, {"40000%", 13},
      {"-32769%", 13}, {"2.5&", 13},  {"1E3&", 13},   {"1E999999999999999999", 6},
  };
  for (const auto& [text, number] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(error_of([&] { scan_number(text); }), number);
    EXPECT_EQ(error_of([&] { text_to_number(text); }), number);
  }
}

// The value is formed with a 64-bit significand and then rounded again, which is not always
// the nearest double: 67.336036 comes out one unit in the last place above it (the file-real
// tests hold the data base bytes of that value).
TEST(NumberGrammar, TwoStepRoundingIsNotTheNearestDouble) {
  const double value = text_to_number("67.336036");
  // Adding 1 to the bits of a positive double gives the next larger double.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(67.336036) + 1);
}

// Up to three decimals the inline path divides once as an 8-byte real: the same bits as the
// 64-bit significand gives, also for quotients next to a midpoint between 8-byte reals, where
// rounding twice could differ from rounding once.
TEST(NumberGrammar, ShortDecimalsGiveTheSameAsTheWideSignificand) {
  std::mt19937_64 random(5);
  auto expect_same = [](std::uint64_t significand, long scale) {
    const double wide = form_decimal_value(significand, scale, false);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(common_number::decimal_value(significand, scale, true)),
              std::bit_cast<std::uint64_t>(-wide))
        << significand << " x 10^" << scale;
  };
  for (int i = 0; i < 200000; ++i) {
    const long scale = -static_cast<long>(random() % 4);
    // Any significand below 2^53, of any length.
    expect_same((random() >> (11 + random() % 53)) | 1, scale);
    // The significands closest to 10^k times a midpoint between neighbouring 8-byte reals.
    const long double midpoint =
        std::ldexp(static_cast<long double>((random() >> 11) | (std::uint64_t{1} << 53) | 1),
                   static_cast<int>(random() % 50) - 54);
    const long double near =
        midpoint * decimal_quotient::kRealPowers[static_cast<std::size_t>(-scale)];
    if (near < 2 || near >= 0x1p53) continue;
    for (std::uint64_t s = static_cast<std::uint64_t>(near) - 1;
         s <= static_cast<std::uint64_t>(near) + 1; ++s) {
      expect_same(s, scale);
    }
  }
}

struct DeliveryCase {
  const char* text;
  ItemKind kind;
  ItemValue value;
  // Expected error number; when it is not 0, the value beside it is not compared.
  int error;
};

TEST(NumberGrammar, DeliveryIntoItemKinds) {
  using I = std::int16_t;
  // Halves go to the even neighbour, and the range is checked after rounding: -32768.5 becomes
  // -32768 and fits, while 32767.5 becomes 32768 and raises 6. Real4 is rounded from the double:
  // 16777217.000000001 is 16777217 as a double, a tie between two floats, and goes to 16777216;
  // rounded directly it would be 16777218.
  const DeliveryCase cases[] = {
      {"2.5", ItemKind::Integer16, I{2}, 0},
      {"3.5", ItemKind::Integer16, I{4}, 0},
      {"-2.5", ItemKind::Integer16, I{-2}, 0},
      {"-3.5", ItemKind::Integer16, I{-4}, 0},
      {"2.51", ItemKind::Integer16, I{3}, 0},
      {"1E3", ItemKind::Integer16, I{1000}, 0},
      {"32767", ItemKind::Integer16, I{32767}, 0},
      {"-32768", ItemKind::Integer16, I{-32768}, 0},
      {"-32768.5", ItemKind::Integer16, I{-32768}, 0},
      {"&H8000", ItemKind::Integer16, I{-32768}, 0},
      {"   ", ItemKind::Integer16, I{0}, 0},
      {"40000", ItemKind::Integer16, I{0}, 6},
      {"32768", ItemKind::Integer16, I{0}, 6},
      {"32767.5", ItemKind::Integer16, I{0}, 6},
      {"-32769", ItemKind::Integer16, I{0}, 6},
      {"1E30", ItemKind::Integer16, I{0}, 6},
      {"16777217.000000001", ItemKind::Real4, 16777216.0f, 0},
      {"0.1", ItemKind::Real4, 0.1f, 0},
      {"3.4028235E38", ItemKind::Real4, FLT_MAX, 0},
      {"1E-50", ItemKind::Real4, 0.0f, 0},
      {"-1E-50", ItemKind::Real4, 0.0f, 0},
      {"3.5E38", ItemKind::Real4, 0.0f, 6},
      {"-1E39", ItemKind::Real4, 0.0f, 6},
      {"1E308", ItemKind::Real8, 1e308, 0},
      {"-12.5", ItemKind::Real8, -12.5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ItemValue got;
    // Scanning and delivery run inside the same error_of, so an error from either step is caught
    // here.
    int error = error_of([&] { got = deliver_number(scan_number(c.text), c.kind); });
    EXPECT_EQ(error, c.error);
    if (c.error != 0) continue;
    // Must stop the test on a mismatch: std::get below throws if the expected value holds another
    // type.
    ASSERT_EQ(got.index(), c.value.index());
    // Floats are compared by bits so that -0 from "-1E-50" would fail.
    if (auto* f = std::get_if<float>(&got)) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*f),
                std::bit_cast<std::uint32_t>(std::get<float>(c.value)));
    } else {
      EXPECT_EQ(got, c.value);
    }
  }
}

}  // namespace
}  // namespace mapdb
