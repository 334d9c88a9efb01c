#pragma once
// The sum of degrees of a point line written in digits ("DD MM SS.SSS"), in integers: the
// same bits as the general sum (dms_to_degrees of the fields' numbers) with its four
// roundings to a 64-bit significand and its two to an 8-byte real.
//
// exact_degrees_of_digits makes those roundings one by one, without the general cases: every
// operand here is positive and of a known size, so no sum loses a bit before its rounding and
// no value is beyond the 8-byte range. Where the compiler has 128-bit integers,
// degrees_of_digits first estimates the sum in fixed point, which settles nearly every sum in
// a few multiplications and additions, faster than the FPU; else it is the stepwise sum.

#include <array>
#include <bit>
#include <cstdint>

#include "services/input/extended.h"

namespace mapdb::digit_degrees {

// A positive value significand * 2^(exponent - 63), the significand's top bit set; zero is a
// zero significand.
struct Positive {
  std::uint64_t significand = 0;
  int exponent = 0;
};

// value = (hi + lo / 2^64) * 2^(exponent - 63) with hi's top bit set, rounded to 64 bits,
// ties to even.
[[gnu::always_inline]] constexpr Positive rounded(std::uint64_t hi, std::uint64_t lo,
                                                  int exponent) noexcept {
  constexpr std::uint64_t half = std::uint64_t{1} << 63;
  hi += static_cast<std::uint64_t>(lo > half) | (static_cast<std::uint64_t>(lo == half) & hi & 1);
  if (hi == 0) [[unlikely]]
    return {half, exponent + 1};
  return {hi, exponent};
}

// The significand rounded to 53 bits, ties to even, as a 64-bit one (its low 11 bits zero).
[[gnu::always_inline]] constexpr Positive rounded_to_53(Positive x) noexcept {
  constexpr std::uint64_t low = (std::uint64_t{1} << 11) - 1, half = std::uint64_t{1} << 10;
  const std::uint64_t rest = x.significand & low;
  const std::uint64_t kept = x.significand >> 11;
  const std::uint64_t up =
      static_cast<std::uint64_t>(rest > half) | (static_cast<std::uint64_t>(rest == half) & kept);
  const std::uint64_t sum = kept + up;
  if (sum >> 53) [[unlikely]]
    return {std::uint64_t{1} << 63, x.exponent + 1};
  return {sum << 11, x.exponent};
}

// x + y for x at least as large an exponent as y, at most 62 above it: y shifted into 128
// bits loses nothing, so the sum is rounded once.
[[gnu::always_inline]] constexpr Positive sum(Positive x, Positive y) noexcept {
  const int gap = x.exponent - y.exponent;
  // x at bits 126..63, y below it by the gap; a carry into bit 127 or none.
  const std::uint64_t x_hi = x.significand >> 1, x_lo = x.significand << 63;
  const std::uint64_t y_hi = y.significand >> (gap + 1);
  const std::uint64_t y_lo = y.significand << (63 - gap);
  std::uint64_t lo = x_lo + y_lo;
  std::uint64_t hi = x_hi + y_hi + static_cast<std::uint64_t>(lo < x_lo);
  const auto none = static_cast<unsigned>(1 - (hi >> 63));
  hi = (hi << none) | ((lo >> 63) & none);
  lo <<= none;
  return rounded(hi, lo, x.exponent + static_cast<int>(1 - none));
}

// A divisor's significand with its top bit set, its exponent and its reciprocal.
struct Divisor {
  std::uint64_t significand;
  int exponent;
  std::uint64_t reciprocal;
};

constexpr Divisor divisor_of(std::uint64_t n) {
  const int shift = std::countl_zero(n);
  const std::uint64_t d = n << shift;
  return {d, 63 - shift, extended_detail::reciprocal_of(d)};
}

inline constexpr Divisor kThousand = divisor_of(1000);
inline constexpr Divisor kSecondsPerDegree = divisor_of(3600);

// a / b rounded to 64 bits, a not zero.
[[gnu::always_inline]] constexpr Positive quotient(Positive a, const Divisor& b) noexcept {
  const auto below_b = static_cast<std::uint64_t>(a.significand < b.significand);
  std::uint64_t rest = 0;
  const std::uint64_t q = extended_detail::divide_by_reciprocal(
      a.significand >> (1 - below_b), (a.significand << 63) & (below_b - 1), b.significand,
      b.reciprocal, rest);
  // The remainder against half the divisor stands for the bits below the quotient.
  const std::uint64_t other = b.significand - rest;
  const std::uint64_t below =
      (static_cast<std::uint64_t>(rest >= other) << 63) |
      (static_cast<std::uint64_t>(rest != 0) & static_cast<std::uint64_t>(rest != other));
  return rounded(q, below, a.exponent - b.exponent - static_cast<int>(below_b));
}

[[gnu::always_inline]] constexpr Positive whole(std::uint64_t n) noexcept {
  const int shift = std::countl_zero(n);
  return {n << shift, 63 - shift};
}

// m / 60 for the minutes m = 0 to 99, as the general sum's division gives them.
inline constexpr std::array<Positive, 100> kMinutesInDegrees = [] {
  std::array<Positive, 100> fractions{};
  const SoftExtended::Divisor sixty{SoftExtended::whole(60)};
  for (std::uint64_t m = 1; m < fractions.size(); ++m) {
    const SoftExtended f = SoftExtended::whole(m) / sixty;
    fractions[m] = {f.significand(), f.exponent()};
  }
  return fractions;
}();

// The seconds' part of the sum, (s / 3600) for the 8-byte real s the field "SS.SSS" gives:
// thousandths / 1000 rounded to 64 bits and then to 53.
[[gnu::always_inline]] constexpr Positive seconds_in_degrees(std::uint64_t thousandths) noexcept {
  if (thousandths == 0) return {};
  const Positive seconds = rounded_to_53(quotient(whole(thousandths), kThousand));
  return quotient(seconds, kSecondsPerDegree);
}

// The 8-byte real of a positive value (zero included) of a normal exponent, with the sign.
[[gnu::always_inline]] constexpr double to_double(Positive x, bool negative) noexcept {
  const std::uint64_t sign = static_cast<std::uint64_t>(negative) << 63;
  if (x.significand == 0) return std::bit_cast<double>(sign);
  const Positive r = rounded_to_53(x);
  const auto biased = static_cast<std::uint64_t>(r.exponent + 1023);
  return std::bit_cast<double>(sign | (biased << 52) |
                               ((r.significand >> 11) & ((std::uint64_t{1} << 52) - 1)));
}

// sign (degrees + minutes / 60 + thousandths / 1000 / 3600) for degrees below 1000, minutes
// below 100 and thousandths of seconds below 100000, negative when `negative`: step by step,
// each rounding as the general sum makes it.
constexpr double exact_degrees_of_digits(std::uint64_t degrees, std::uint64_t minutes,
                                         std::uint64_t thousandths, bool negative) noexcept {
  // degrees + minutes / 60: a whole number of degrees has at least the exponent of the
  // fraction (below 2), and at most 16 above it.
  const Positive fraction = kMinutesInDegrees[minutes];
  Positive head;
  if (degrees == 0) {
    head = fraction;
  } else if (fraction.significand == 0) {
    head = whole(degrees);
  } else {
    head = sum(whole(degrees), fraction);
  }
  // + seconds / 3600: the larger first; the exponents are at most 31 apart (from 999 down to
  // 0.001 / 3600), and a zero adds nothing.
  const Positive tail = seconds_in_degrees(thousandths);
  Positive total;
  if (tail.significand == 0) {
    total = head;
  } else if (head.significand == 0) {
    total = tail;
  } else if (head.exponent >= tail.exponent) {
    total = sum(head, tail);
  } else {
    total = sum(tail, head);
  }
  return to_double(total, negative);
}

#ifdef __SIZEOF_INT128__
inline constexpr bool kEstimated = true;
__extension__ typedef unsigned __int128 Fixed;

// The estimate below holds values in units of 2^-118: below 1001 degrees, they fit in 128 bits.
inline constexpr int kFixedPoint = 118;
// m / 60 for m = 0 to 99, and 1 / 3600000 (a thousandth of a second in degrees), rounded down.
inline constexpr std::array<Fixed, 100> kMinutesFixed = [] {
  std::array<Fixed, 100> fractions{};
  for (unsigned m = 0; m < fractions.size(); ++m) fractions[m] = (Fixed{m} << kFixedPoint) / 60;
  return fractions;
}();
inline constexpr Fixed kThousandthFixed = (Fixed{1} << kFixedPoint) / 3600000;

// The same as exact_degrees_of_digits, faster. The exact sum of the three parts, to within
// 2^-101 degrees, rounds to the same 8-byte real as the stepwise one unless it lies near a
// halfway point between two of them: the stepwise sum differs from the exact one by at most
// 2^-62 of itself from its four 64-bit roundings, plus 2^-52.99 of the seconds' part from the
// seconds' own rounding to an 8-byte real. Nearer than that (about one sum in a hundred, more for
// a few degrees only), the stepwise sum decides.
[[gnu::always_inline]] constexpr double degrees_of_digits(std::uint64_t degrees,
                                                          std::uint64_t minutes,
                                                          std::uint64_t thousandths,
                                                          bool negative) noexcept {
  const Fixed seconds = Fixed{thousandths} * kThousandthFixed;
  const Fixed total = (Fixed{degrees} << kFixedPoint) + kMinutesFixed[minutes] + seconds;
  const auto hi = static_cast<std::uint64_t>(total >> 64);
  const auto lo = static_cast<std::uint64_t>(total);
  // Any part that is not zero is at least 2^-22 degrees, 2^96 units: hi is zero only for a zero
  // sum, which the stepwise sum signs.
  if (hi == 0) [[unlikely]]
    return exact_degrees_of_digits(degrees, minutes, thousandths, negative);
  const int lead = std::countl_zero(hi);  // at most 31
  const int top_bit = 127 - lead;
  // The sum's top 64 bits: 53 for the real, then 11 in units of its 64-bit rounding.
  const std::uint64_t top = (hi << lead) | ((lo >> 1) >> (63 - lead));
  const auto units = static_cast<std::int64_t>(top & 0x7FF) - 0x400;
  // The distance, in those units, within which the stepwise sum may lie: 4 (and 2 to spare)
  // from the 64-bit roundings; from the seconds' rounding 2^11 of their share of the sum,
  // bounded by the powers of two of both.
  const int seconds_top_bit = 127 - std::countl_zero(static_cast<std::uint64_t>(seconds >> 64));
  const int share = 12 + seconds_top_bit - top_bit;
  const std::int64_t margin = 7 + (std::int64_t{1} << (share > 0 ? share : 0));
  if (static_cast<std::uint64_t>(units + margin + 1) <= static_cast<std::uint64_t>(2 * margin + 1))
      [[unlikely]] {
    return exact_degrees_of_digits(degrees, minutes, thousandths, negative);
  }
  // Far from a halfway point: rounded up when above it. A carry out of the 53 bits lands in
  // the exponent, as it should.
  const std::uint64_t kept = (top >> 11) + static_cast<std::uint64_t>(units >= 0);
  const auto biased = static_cast<std::uint64_t>(top_bit - kFixedPoint + 1022);
  return std::bit_cast<double>((static_cast<std::uint64_t>(negative) << 63) |
                               ((biased << 52) + kept));
}
#else
inline constexpr bool kEstimated = false;
constexpr double degrees_of_digits(std::uint64_t degrees, std::uint64_t minutes,
                                   std::uint64_t thousandths, bool negative) noexcept {
  return exact_degrees_of_digits(degrees, minutes, thousandths, negative);
}
#endif

}  // namespace mapdb::digit_degrees
