#include "services/input/number_grammar.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "services/errors/runtime_error.h"
#include "services/input/extended.h"

namespace mapdb {
namespace {

constexpr int kMaxSignificantDigits = 18;
// Beyond these decimal exponents (with 1 to 18 significant digits) the value is certainly
// above the 8-byte range or certainly rounds to 0; the scaling never sees them.
constexpr long kMaxScale = 400;
constexpr long kMinScale = -400;
// Keeps an absurdly long exponent from overflowing while its digits are read.
constexpr long kExponentCap = 100000;

bool ignored_inside(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}

int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the text as the number's characters: blanks, TABs, carriage returns and line feeds
// are invisible, so "1 2" is 12 and "- 5" is -5. `end` is just past the last character taken.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // The next visible character, or '\0' at the end of the text (a NUL never fits the grammar).
  char peek() {
    while (pos_ < text_.size() && ignored_inside(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void take() { end_ = ++pos_; }
  std::size_t end() const noexcept { return end_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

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
constexpr std::array<Extended, 28> kExactPowers = make_exact_powers();

// 10^k for k up to kMaxScale. Above 10^27 the power is the product, taken left to right, of
// as many factors 10^27 as fit and then the exact power for the rest, each product rounded
// to the 64-bit significand: the same sequence of operations, so the same result, on every
// build.
Extended power_of_ten(long k) {
  Extended p = Extended::whole(1);
  while (k > 27) {
    p = p * kExactPowers[27];
    k -= 27;
  }
  return p * kExactPowers[static_cast<std::size_t>(k)];
}

// The decimal value significand * 10^scale, formed with a 64-bit significand and then rounded
// once more to the 8-byte real.
double form_value(std::uint64_t significand, long scale, bool negative) {
  if (significand == 0 || scale < kMinScale) return 0.0;
  // A whole number of at most 53 bits is exact as an 8-byte real: nothing to round.
  if (scale == 0 && significand <= (std::uint64_t{1} << 53)) {
    const double d = static_cast<double>(significand);
    return negative ? -d : d;
  }
  if (scale > kMaxScale) raise_runtime_error(err::kOverflow);
  const Extended v = scale >= 0 ? Extended::whole(significand) * power_of_ten(scale)
                                : Extended::whole(significand) / power_of_ten(-scale);
  // Infinite as an 8-byte real from half an ulp above DBL_MAX on.
  const double d = v.to_double();
  if (std::isinf(d)) raise_runtime_error(err::kOverflow);
  if (d == 0.0) return 0.0;  // below the 8-byte range: zero, never a negative zero
  return negative ? -d : d;
}

// &H (hexadecimal), &O or & alone (octal): a 16-bit two's-complement integer.
double scan_radix_constant(Scanner& s) {
  int base = 8;
  char c = s.peek();
  if (c == 'H' || c == 'h') {
    base = 16;
    s.take();
  } else if (c == 'O' || c == 'o') {
    s.take();
  }
  std::uint32_t value = 0;
  bool too_big = false;
  for (;;) {
    int d = hex_digit(s.peek());
    if (d < 0 || d >= base) break;
    s.take();
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    if (value > 0xFFFFu) {
      too_big = true;
      value = 0;
    }
  }
  if (too_big) raise_runtime_error(err::kOverflow);
  return value >= 0x8000u ? static_cast<double>(value) - 65536.0 : static_cast<double>(value);
}

}  // namespace

ScannedNumber scan_number(std::string_view text) {
  // The commonest item of a point file, up to 15 digits alone, is its whole number as it
  // stands: exact as an 8-byte real.
  if (!text.empty() && text.size() <= 15) {
    std::uint64_t whole = 0;
    std::size_t i = 0;
    while (i < text.size() && is_digit(text[i])) {
      whole = whole * 10 + static_cast<std::uint64_t>(text[i++] - '0');
    }
    if (i == text.size()) {
      ScannedNumber result;
      result.value = static_cast<double>(whole);
      result.length = text.size();
      return result;
    }
  }
  Scanner s(text);
  ScannedNumber result;
  bool has_exponent = false;
  char c = s.peek();

  if (c == '&') {
    s.take();
    result.value = scan_radix_constant(s);
  } else {
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      s.take();
    }
    std::uint64_t significand = 0;
    int significant_digits = 0;
    long scale = 0;
    bool point = false;
    bool any_digit = false;
    for (;;) {
      c = s.peek();
      if (is_digit(c)) {
        s.take();
        any_digit = true;
        if (significant_digits == 0 && c == '0') {
          if (point) --scale;  // leading zeros only move the point
        } else if (significant_digits < kMaxSignificantDigits) {
          significand = significand * 10 + static_cast<std::uint64_t>(c - '0');
          ++significant_digits;
          if (point) --scale;
        } else if (!point) {
          ++scale;  // a digit past the 18th counts as a zero
        }
      } else if (c == '.' && !point) {
        s.take();
        point = true;
        result.plain_integer = false;
      } else {
        break;
      }
    }
    if (any_digit && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
      s.take();
      has_exponent = true;
      result.plain_integer = false;
      bool exponent_negative = false;
      c = s.peek();
      if (c == '+' || c == '-') {
        exponent_negative = c == '-';
        s.take();
      }
      long exponent = 0;
      while (is_digit(c = s.peek())) {
        s.take();
        if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
      }
      scale += exponent_negative ? -exponent : exponent;
    }
    result.value = form_value(significand, scale, negative);
  }

  c = s.peek();
  if (c == '#' || c == '!') {
    s.take();
  } else if (c == '%') {
    s.take();
    if (result.value != std::trunc(result.value) || result.value < -32768.0 ||
        result.value > 32767.0) {
      raise_runtime_error(err::kTypeMismatch);
    }
  } else if (c == '&') {
    s.take();
    if (has_exponent || result.value != std::trunc(result.value)) {
      raise_runtime_error(err::kTypeMismatch);
    }
  }
  result.length = s.end();
  return result;
}

double text_to_number(std::string_view text) {
  return scan_number(text).value;
}

ItemValue deliver_number(const ScannedNumber& number, ItemKind kind) {
  const double v = number.value;
  switch (kind) {
    case ItemKind::Real8:
      return v;
    case ItemKind::Real4: {
      // Half an ulp above FLT_MAX: from there on the 4-byte real would be infinite.
      const double limit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
      if (std::fabs(v) >= limit) raise_runtime_error(err::kOverflow);
      float f = static_cast<float>(v);
      return f == 0.0f ? 0.0f : f;
    }
    case ItemKind::Integer16: {
      double r = number.plain_integer ? v : std::nearbyint(v);  // ties to even
      if (!(r >= -32768.0 && r <= 32767.0)) raise_runtime_error(err::kOverflow);
      return static_cast<std::int16_t>(r);
    }
    case ItemKind::Text:
      break;
  }
  raise_runtime_error(err::kTypeMismatch);
}

}  // namespace mapdb
