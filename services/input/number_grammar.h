#pragma once
// The number grammar shared by the keyboard, the item reads from files and text_to_number.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "services/input/decimal_quotient.h"
#include "services/input/extended.h"
#include "services/input/item_kind.h"

namespace mapdb {

struct ScannedNumber {
  double value = 0.0;
  // An integer written without decimal point or exponent (or an &H / &O constant): taken
  // exactly by an Integer16 item.
  bool plain_integer = true;
  // The characters of the text the number took, its type suffix included.
  std::size_t length = 0;
};

// Scans a number from the start of text (blanks, TABs, carriage returns and line feeds are
// ignored before and inside it). Raises 6 beyond the 8-byte range and 13 for a type suffix
// that does not fit.
ScannedNumber scan_number(std::string_view text);

// The value of the number at the start of the text; 0 when none starts it.
double text_to_number(std::string_view text);

// The scanned number delivered into a numeric item kind: Real8 as formed, Real4 rounded to
// the nearest 4-byte real, Integer16 exact or rounded half to even; 6 beyond the range.
ItemValue deliver_number(const ScannedNumber& number, ItemKind kind);
// The same for a Real4 item, without the variant.
[[noreturn]] void raise_real4_overflow();
inline float deliver_real4(const ScannedNumber& number) {
  // Half an ulp above FLT_MAX: from there on the 4-byte real would be infinite.
  constexpr double limit = 0x1p128 - 0x1p103;
  if (std::fabs(number.value) >= limit) raise_real4_overflow();
  // Adding +0 makes -0 the +0 stored for zero and leaves every other value as it is.
  return static_cast<float>(number.value) + 0.0f;
}

// The general scanner alone, for every form of the grammar. scan_number gives the same as
// this for every text, only faster for the common forms below.
ScannedNumber scan_number_in_full(std::string_view text);

// The decimal value significand * 10^scale, formed with a 64-bit significand and rounded
// once more to the 8-byte real; 6 beyond the 8-byte range.
double form_decimal_value(std::uint64_t significand, long scale, bool negative);
// The same without raising: false beyond the 8-byte range.
bool try_form_decimal_value(std::uint64_t significand, long scale, bool negative,
                            double& value) noexcept;

namespace common_number {

// 10^k, k = 0..27: all of them are exact with a 64-bit significand (5^27 < 2^64).
constexpr std::array<Extended, 28> make_exact_powers() {
  std::array<Extended, 28> powers{};
  Extended p = Extended::whole(1);
  for (std::size_t k = 0; k < powers.size(); ++k) {
    powers[k] = p;
    p = p * Extended::whole(10);
  }
  return powers;
}
inline constexpr std::array<Extended, 28> kExactPowersOfTen = make_exact_powers();
// The same powers as divisors, their reciprocals prepared.
constexpr std::array<Extended::Divisor, 28> make_exact_power_divisors() {
  return [&]<std::size_t... k>(std::index_sequence<k...>) {
    return std::array<Extended::Divisor, 28>{Extended::Divisor(kExactPowersOfTen[k])...};
  }
  (std::make_index_sequence<28>());
}
inline constexpr std::array<Extended::Divisor, 28> kExactPowerDivisors =
    make_exact_power_divisors();

inline bool is_digit(char c) noexcept {
  return static_cast<unsigned char>(c - '0') < 10;
}

// Appends the digits that start [p, end) to `significand` (which wraps past 19 digits: the
// caller refuses those); returns the end of the run.
[[gnu::always_inline]] inline const char* take_digits(const char* p, const char* end,
                                                      std::uint64_t& significand) noexcept {
  std::uint64_t value = significand;
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d >= 10) break;
    value = value * 10 + d;
  }
  significand = value;
  return p;
}

// Whether significand / 10^-scale rounds to the same 8-byte real directly as through the
// 64-bit significand, so that one 8-byte division gives it. It does for a significand
// below 2^53 and at most 3 decimals. Rounding twice differs from rounding once only when the
// quotient x, not itself a midpoint M between neighbouring 8-byte reals, rounds onto one
// with the 64-bit significand: |x - M| at most 2^-64 of M's binade 2^b. But M is an odd
// multiple of 2^(b-53), and b <= 53 here, so x - M is a nonzero integer over
// 10^k x 2^(53-b): at least 2^(b-53) / 10^k, which is above 2^(b-64) while 10^k < 2^11.
constexpr bool rounds_once(std::uint64_t significand, long scale) noexcept {
  return scale <= 0 && scale >= -3 && significand < (std::uint64_t{1} << 53);
}

// form_decimal_value for the scales of numbers written with up to 27 decimals and no
// exponent, inline: the same operations (a division by an exact power of ten), so the same
// bits. Only for those scales, and significands of at most 18 digits.
[[gnu::always_inline]] inline double decimal_value(std::uint64_t significand, long scale,
                                                   bool negative) {
  if (significand == 0) return 0.0;
  double d;
  if (scale == 0 && significand <= (std::uint64_t{1} << 53)) {
    d = static_cast<double>(significand);
  } else if (rounds_once(significand, scale)) {
    // Both operands are exact 8-byte reals, and the division rounds once, as IEEE divisions
    // do: the value the 64-bit significand gives (see rounds_once), without its arithmetic.
    d = static_cast<double>(static_cast<std::int64_t>(significand)) /
        decimal_quotient::kRealPowers[static_cast<std::size_t>(-scale)];
  } else {
    // In integers the CPU's division, checked, is faster; the FPU's is faster still.
    if constexpr (!Extended::kOnTheFpu) {
      if (scale < 0 && significand < (std::uint64_t{1} << 53) &&
          -scale <= static_cast<long>(decimal_quotient::kMostDecimals) &&
          decimal_quotient::try_quotient(significand, static_cast<std::size_t>(-scale), d)) {
        return negative ? -d : d;
      }
    }
    // With at most 18 digits the significand is below 2^63.
    d = (Extended::small_whole(significand) / kExactPowerDivisors[static_cast<std::size_t>(-scale)])
            .to_double();
  }
  return negative ? -d : d;
}

}  // namespace common_number

// The common forms of a number, read from [p, end) with nothing ignored inside: an optional
// sign, digits with at most one point and at most 18 significant digits, and an optional
// exponent (E or D in either case, an optional sign, 1 to 4 digits). Returns the end of the
// number and sets `number` as scan_number_in_full would for these characters; returns nullptr
// for any other form and for a value beyond the 8-byte range (no digit, a longer number or
// exponent, an exponent letter without digits, a leading & or blank). What follows the number is
// the caller's to judge: the general grammar would go on over a blank, TAB, line end or type
// suffix.
[[gnu::always_inline]] inline const char* scan_common_number(const char* p, const char* end,
                                                             ScannedNumber& number) {
  using common_number::is_digit;
  const char* const start = p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  // Digits and at most one point in one pass. Leading zeros add nothing to the significand,
  // so with at most 18 digits in all it holds every significant one; a longer number is the
  // general scanner's, which counts them.
  // The digits before the point and those after it in two plain loops.
  const char* const digits_start = p;
  const char* point = nullptr;
  std::uint64_t significand = 0;
  p = common_number::take_digits(p, end, significand);
  if (p < end && *p == '.') {
    point = p;
    p = common_number::take_digits(p + 1, end, significand);
  }
  const long digits = (p - digits_start) - (point != nullptr ? 1 : 0);
  if (digits == 0 || digits > 18) return nullptr;
  long scale = point != nullptr ? -(p - point - 1) : 0;
  bool plain = point == nullptr;
  if (p < end && ((*p | 0x20) == 'e' || (*p | 0x20) == 'd')) {
    const char* e = p + 1;
    bool exponent_negative = false;
    if (e < end && (*e == '+' || *e == '-')) {
      exponent_negative = *e == '-';
      ++e;
    }
    const char* const exponent_start = e;
    long exponent = 0;
    while (e < end && is_digit(*e) && e - exponent_start < 4) {
      exponent = exponent * 10 + (*e - '0');
      ++e;
    }
    if (e == exponent_start || (e < end && is_digit(*e))) return nullptr;
    scale += exponent_negative ? -exponent : exponent;
    plain = false;
    p = e;
  }
  if (scale <= 0 && scale >= -27) {
    number.value = common_number::decimal_value(significand, scale, negative);
  } else if (!try_form_decimal_value(significand, scale, negative, number.value)) {
    return nullptr;  // an overflow is raised by the general path, which reads the item whole
  }
  number.plain_integer = plain;
  number.length = static_cast<std::size_t>(p - start);
  return p;
}

// Whether the general grammar would take more after a common number that stops at c: the
// characters it ignores inside a number, and the type suffixes.
inline bool continues_number(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == '!' || c == '%' ||
         c == '&';
}

}  // namespace mapdb
