#pragma once
// The sum of degrees of a point line written in digits ("DD MM SS.SSS"): the same bits as the
// general sum (dms_to_degrees of the fields' numbers), with its four roundings to a 64-bit
// significand and its two to an 8-byte real.
//
// Where the compiler has 128-bit integers, degrees_of_digits estimates the sum in fixed point,
// which settles nearly every sum in a few multiplications and additions, faster than the FPU
// and several times faster than the same roundings in integers; the few sums it cannot settle,
// and every sum elsewhere, are the general sum's.

#include <array>
#include <bit>
#include <cstdint>

#include "geo/point_line.h"
#include "services/input/number_grammar.h"

namespace mapdb::digit_degrees {

// sign (degrees + minutes / 60 + thousandths / 1000 / 3600), negative when `negative`, as the
// general sum makes it of the numbers the fields give.
inline double general_degrees_of_digits(std::uint64_t degrees, std::uint64_t minutes,
                                        std::uint64_t thousandths, bool negative) {
  return dms_to_degrees(negative ? -1.0 : 1.0, static_cast<double>(degrees),
                        static_cast<double>(minutes),
                        common_number::decimal_value(thousandths, -3, false));
}

#ifdef __SIZEOF_INT128__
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

// The same as general_degrees_of_digits, faster. The exact sum of the three parts, to within
// 2^-100 degrees, rounds to the same 8-byte real as the general one unless it lies near a
// halfway point between two of them: the general sum differs from the exact one by at most
// 2^-62 of itself from its four 64-bit roundings, plus 2^-52.99 of the seconds' part from the
// seconds' own rounding to an 8-byte real. Nearer than that (about one sum in a hundred, more for
// a few degrees only), the general sum decides.
[[gnu::always_inline]] inline double degrees_of_digits(std::uint64_t degrees, std::uint64_t minutes,
                                                       std::uint64_t thousandths, bool negative) {
  const Fixed seconds = Fixed{thousandths} * kThousandthFixed;
  const Fixed total = (Fixed{degrees} << kFixedPoint) + kMinutesFixed[minutes] + seconds;
  const auto hi = static_cast<std::uint64_t>(total >> 64);
  const auto lo = static_cast<std::uint64_t>(total);
  // Any part that is not zero is at least 2^-22 degrees, 2^96 units: hi is zero only for a zero
  // sum, which the general sum signs.
  if (hi == 0) [[unlikely]]
    return general_degrees_of_digits(degrees, minutes, thousandths, negative);
  const int lead = std::countl_zero(hi);  // at most 31
  const int top_bit = 127 - lead;
  // The sum's top 64 bits: 53 for the real, then 11 in units of its 64-bit rounding.
  const std::uint64_t top = (hi << lead) | ((lo >> 1) >> (63 - lead));
  const auto units = static_cast<std::int64_t>(top & 0x7FF) - 0x400;
  // The distance, in those units, within which the general sum may lie: 4 (and 2 to spare)
  // from the 64-bit roundings; from the seconds' rounding 2^11 of their share of the sum,
  // bounded by the powers of two of both.
  const int seconds_top_bit = 127 - std::countl_zero(static_cast<std::uint64_t>(seconds >> 64));
  const int share = 12 + seconds_top_bit - top_bit;
  const std::int64_t margin = 7 + (std::int64_t{1} << (share > 0 ? share : 0));
  if (static_cast<std::uint64_t>(units + margin + 1) <= static_cast<std::uint64_t>(2 * margin + 1))
      [[unlikely]] {
    return general_degrees_of_digits(degrees, minutes, thousandths, negative);
  }
  // Far from a halfway point: rounded up when above it. A carry out of the 53 bits lands in
  // the exponent, as it should.
  const std::uint64_t kept = (top >> 11) + static_cast<std::uint64_t>(units >= 0);
  const auto biased = static_cast<std::uint64_t>(top_bit - kFixedPoint + 1022);
  return std::bit_cast<double>((static_cast<std::uint64_t>(negative) << 63) |
                               ((biased << 52) + kept));
}
#else
inline double degrees_of_digits(std::uint64_t degrees, std::uint64_t minutes,
                                std::uint64_t thousandths, bool negative) {
  return general_degrees_of_digits(degrees, minutes, thousandths, negative);
}
#endif

}  // namespace mapdb::digit_degrees
