#pragma once
// The general scanner of the number grammar, over any source of characters: a text (where
// blanks, TABs and line ends inside a number are invisible) or the characters of a numeric
// item as a file delivers them, read as they come so that a long item needs no copy.
//
// A Source has `char peek()` (the next character, or '\0' when there is none: a NUL never
// fits the grammar) and `void take()`.

#include <cmath>
#include <cstdint>

#include "services/errors/runtime_error.h"
#include "services/input/number_grammar.h"

namespace mapdb::number_scanner {

inline constexpr int kMaxSignificantDigits = 18;
// Keeps an absurdly long exponent from overflowing while its digits are read.
inline constexpr long kExponentCap = 100000;

inline int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// After the '&': H (hexadecimal), O or nothing (octal), then digits; a 16-bit two's-complement
// integer. 6 when the digits exceed 16 bits.
template <typename Source>
double scan_radix_constant(Source& s) {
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
    const int d = hex_digit(s.peek());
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

// The digits of a decimal number with at most one point: the first 18 significant digits in
// the significand, the others counted as zeros in the scale.
struct Mantissa {
  std::uint64_t significand = 0;
  long scale = 0;
  bool point = false;
  bool any_digit = false;
};

template <typename Source>
Mantissa scan_mantissa(Source& s) {
  Mantissa m;
  int significant_digits = 0;
  for (;;) {
    const char c = s.peek();
    if (c >= '0' && c <= '9') {
      s.take();
      m.any_digit = true;
      if (significant_digits == 0 && c == '0') {
        if (m.point) --m.scale;  // leading zeros only move the point
      } else if (significant_digits < kMaxSignificantDigits) {
        m.significand = m.significand * 10 + static_cast<std::uint64_t>(c - '0');
        ++significant_digits;
        if (m.point) --m.scale;
      } else if (!m.point) {
        ++m.scale;  // a digit past the 18th counts as a zero
      }
    } else if (c == '.' && !m.point) {
      s.take();
      m.point = true;
    } else {
      return m;
    }
  }
}

// After the exponent letter: an optional sign and digits, as a signed power of ten.
template <typename Source>
long scan_exponent(Source& s) {
  bool negative = false;
  char c = s.peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    s.take();
  }
  long exponent = 0;
  while ((c = s.peek()) >= '0' && c <= '9') {
    s.take();
    if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
  }
  return negative ? -exponent : exponent;
}

// A type suffix directly after the number is taken: # and ! always; % only for a whole
// number in the 16-bit range, & only for a whole number without exponent (13 otherwise).
template <typename Source>
void take_type_suffix(Source& s, double value, bool has_exponent) {
  const char c = s.peek();
  if (c == '#' || c == '!') {
    s.take();
  } else if (c == '%') {
    s.take();
    if (value != std::trunc(value) || value < -32768.0 || value > 32767.0) {
      raise_runtime_error(err::kTypeMismatch);
    }
  } else if (c == '&') {
    s.take();
    if (has_exponent || value != std::trunc(value)) raise_runtime_error(err::kTypeMismatch);
  }
}

// The whole grammar; `length` is left to the caller, who knows its source.
template <typename Source>
ScannedNumber scan(Source& s) {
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
    Mantissa m = scan_mantissa(s);
    result.plain_integer = !m.point;
    c = s.peek();
    if (m.any_digit && (c == 'E' || c == 'e' || c == 'D' || c == 'd')) {
      s.take();
      has_exponent = true;
      result.plain_integer = false;
      m.scale += scan_exponent(s);
    }
    result.value = form_decimal_value(m.significand, m.scale, negative);
  }
  take_type_suffix(s, result.value, has_exponent);
  return result;
}

}  // namespace mapdb::number_scanner
