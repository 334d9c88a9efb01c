/*
 * Checks the encoding of floats and doubles into 4- and 8-byte file reals, and their decoding,
 * against hand-worked bytes and in round trips. In both sizes the last byte is an exponent biased
 * by 129, the byte before it has the sign in its top bit, and the mantissa runs from the lowest
 * byte up without its leading 1. Exponent byte 0 means zero, so values too small for the format,
 * and -0, become all zero bytes. From 2^127 up the encoders raise an overflow error, which
 * error_of turns into a code to compare.
 */
#include "mapdb/file_real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "services/errors/runtime_error.h"
#include "tests/support/error_of.h"

namespace mapdb {
namespace {

using testing::error_of;

struct Real4Case {
  float value;
  FileReal4 bytes;
};

// 5.0 is 1.25 * 2^2: the exponent byte is 129 + 2 = 0x83, and the fraction .25 of the 7 bits under
// the sign is 0x20. For -1.0 the sign bit alone makes that byte 0x80.
TEST(FileReal4, EncodesSamplesAndBoundaries) {
  const float denormal = std::numeric_limits<float>::denorm_min();
  const Real4Case cases[] = {
      {0.0f, {0x00, 0x00, 0x00, 0x00}},
      {-0.0f, {0x00, 0x00, 0x00, 0x00}},
      {denormal, {0x00, 0x00, 0x00, 0x00}},
      {-std::bit_cast<float>(0x007FFFFFu), {0x00, 0x00, 0x00, 0x00}},  // largest subnormal
      {1.0f, {0x00, 0x00, 0x00, 0x81}},
      {-1.0f, {0x00, 0x00, 0x80, 0x81}},
      {5.0f, {0x00, 0x00, 0x20, 0x83}},
      {123.0f, {0x00, 0x00, 0x76, 0x87}},
      {9.0f, {0x00, 0x00, 0x10, 0x84}},
      {1.0f + 0x1p-23f, {0x01, 0x00, 0x00, 0x81}},
      {0x1p-126f, {0x00, 0x00, 0x00, 0x03}},                          // smallest normal single
      {std::bit_cast<float>(0x7EFFFFFFu), {0xFF, 0xFF, 0x7F, 0xFF}},  // just below 2^127
      {std::bit_cast<float>(0xFEFFFFFFu), {0xFF, 0xFF, 0xFF, 0xFF}},  // and its negative
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_real4(c.value), c.bytes) << c.value;
  }
}

// The highest exponent byte, 255, stands for 2^126, so 2^127 has no encoding although a float can
// hold it. Infinities and NaN must give the same error.
TEST(FileReal4, OverflowsAt2To127) {
  const float cases[] = {0x1p127f,
                         -0x1p127f,
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (float value : cases) {
    EXPECT_EQ(error_of([&] { encode_real4(value); }), err::kOverflow) << value;
  }
}

struct Real8Case {
  double value;
  FileReal8 bytes;
};

// -118.125 is -1.845703125 * 2^6, so the exponent byte is 129 + 6 = 0x87. The fraction times 128
// is 108.25: 0x6C with the sign bit gives 0xEC, and the remaining quarter gives 0x40 in the byte
// below.
TEST(FileReal8, EncodesSamplesAndBoundaries) {
  const Real8Case cases[] = {
      {0.0, {0, 0, 0, 0, 0, 0, 0x00, 0x00}},
      {-0.0, {0, 0, 0, 0, 0, 0, 0x00, 0x00}},
      {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0x00, 0x00}},
      {60.0, {0, 0, 0, 0, 0, 0, 0x70, 0x86}},
      {34.875, {0, 0, 0, 0, 0, 0x80, 0x0B, 0x86}},
      {-118.125, {0, 0, 0, 0, 0, 0x40, 0xEC, 0x87}},
      {1.0, {0, 0, 0, 0, 0, 0, 0x00, 0x81}},
      {1.0 + 0x1p-52, {0x08, 0, 0, 0, 0, 0, 0x00, 0x81}},  // the lowest bits move up by three
      {0x1p-128, {0, 0, 0, 0, 0, 0, 0x00, 0x01}},
      {-0x1p-128, {0, 0, 0, 0, 0, 0, 0x80, 0x01}},
      {std::nextafter(0x1p-128, 0.0), {0, 0, 0, 0, 0, 0, 0x00, 0x00}},  // cut off
      {std::nextafter(0x1p127, 0.0), {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_real8(c.value), c.bytes) << c.value;
  }
}

TEST(FileReal8, OverflowsAt2To127) {
  const double cases[] = {0x1p127, -0x1p127, std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double value : cases) {
    EXPECT_EQ(error_of([&] { encode_real8(value); }), err::kOverflow) << value;
  }
}

// Every single the format can hold comes back bit for bit; a spread of bit patterns covers
// every exponent and many fractions.
TEST(FileReal4, DecodeInvertsEncode) {
  for (std::uint64_t bits = 0x00800000u; bits < 0xFF000000u; bits += 0x10001u) {
    const std::uint32_t pattern = static_cast<std::uint32_t>(bits);
    const std::uint32_t exponent = (pattern >> 23) & 0xFFu;
    // Subnormals, met just past the sign bit, encode as zero and would not come back; exponents
    // 254 and 255 are 2^127 and beyond, where the encoder raises an error.
    if (exponent == 0 || exponent >= 254) continue;
    const float value = std::bit_cast<float>(pattern);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(decode_real4(encode_real4(value))), pattern);
  }
  EXPECT_EQ(decode_real4({0x00, 0x00, 0x20, 0x83}), 5.0f);
  // A zero exponent byte makes the value zero whatever the mantissa bytes hold.
  EXPECT_EQ(decode_real4({0x12, 0x34, 0x56, 0x00}), 0.0f);
  // Exponent bytes 1 and 2 lie below the singles' normal range.
  EXPECT_EQ(decode_real4({0x00, 0x00, 0x00, 0x02}), 0x1p-127f);
  EXPECT_EQ(decode_real4({0x00, 0x00, 0x80, 0x01}), -0x1p-128f);
}

TEST(FileReal8, DecodeInvertsEncode) {
  // The bounds are the bit patterns of 2^-128 and 2^127, the whole encodable range of positive
  // doubles; the negatives are covered by encoding -value.
  for (std::uint64_t bits = 0x37F0000000000000ull; bits < 0x47E0000000000000ull;
       bits += 0x0000F0F0F0F0F0F1ull) {
    const double value = std::bit_cast<double>(bits);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(decode_real8(encode_real8(value))), bits);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(decode_real8(encode_real8(-value))),
              bits | 0x8000000000000000ull);
  }
  EXPECT_EQ(decode_real8({0, 0, 0, 0, 0, 0x40, 0xEC, 0x87}), -118.125);
  // Three mantissa bits more than a double holds: rounded, halves to even.
  EXPECT_EQ(decode_real8({0x04, 0, 0, 0, 0, 0, 0x00, 0x81}), 1.0);
  // One unit of a double's last place is 8 in the lowest byte. 0x0C is one and a half units, a tie
  // that goes to the even 2 units, or 2^-51.
  EXPECT_EQ(decode_real8({0x0C, 0, 0, 0, 0, 0, 0x00, 0x81}), 1.0 + 0x1p-51);
  // 0x05 is over half a unit, so it rounds up to one.
  EXPECT_EQ(decode_real8({0x05, 0, 0, 0, 0, 0, 0x00, 0x81}), 1.0 + 0x1p-52);
}

// The range check the builders ask before they write agrees with what the encoders take.
TEST(FileReal, EncodableExactlyWhereTheEncodersTakeTheValue) {
  const double cases[] = {0.0,
                          -1.5,
                          std::nextafter(0x1p127, 0.0),
                          -std::nextafter(0x1p127, 0.0),
                          0x1p127,
                          -0x1p127,
                          std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double value : cases) {
    // An error code of 0 means that nothing was thrown.
    const bool taken = error_of([&] { encode_real8(value); }) == 0;
    EXPECT_EQ(is_encodable(value), taken) << value;
  }
}

// The bytes a data base holds for a latitude typed as 67.336036: one bit above the nearest
// double, as the number grammar rounds it.
TEST(FileReal8, KnownBytesOfATypedLatitude) {
  // The low three bits of 0xB0 are clear, so decoding rounds nothing and encoding can restore the
  // same bytes.
  const FileReal8 bytes{0xB0, 0x8E, 0x1C, 0xE9, 0x0C, 0xAC, 0x06, 0x87};
  // The 100.0 only sets the direction of the one-step move, upward.
  const double value = std::nextafter(67.336036, 100.0);
  EXPECT_EQ(decode_real8(bytes), value);
  EXPECT_EQ(encode_real8(value), bytes);
}

}  // namespace
}  // namespace mapdb
