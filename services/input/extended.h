#pragma once
// Reals with a sign, a 64-bit significand and a binary exponent, every operation rounded to
// the nearest 64-bit significand, ties to even. The number scaling of item input and the
// degree sums of geographic points are defined in this format and rounded to an 8-byte real
// only at the end, so every CPU must compute them the same way.
//
// `SoftExtended` does it with integer operations on any CPU. Where long double is the x87
// extended format (x86-64, i686) `X87Extended` lets the FPU do the same operations, which is
// faster; `Extended` is the one this build uses (MAPDB_SOFT_EXTENDED forces the integer one).
// Both give identical bits: tests/services/input/extended_test.cpp runs them side by side.
//
// The operations are always inlined: they run several times for every number read, and
// across libraries the compiler would otherwise leave some as calls.
//
// Only finite values are meant: the exponent is unbounded within an int, far beyond any
// value these programs form; a division by zero is the caller's fault.

#include <bit>
#include <cfloat>
#include <cstdint>

namespace mapdb {

namespace extended_detail {

struct U128 {
  std::uint64_t hi;
  std::uint64_t lo;
};

[[gnu::always_inline]] constexpr U128 multiply_64x64(std::uint64_t a, std::uint64_t b) noexcept {
#ifdef __SIZEOF_INT128__
  __extension__ typedef unsigned __int128 u128;
  const u128 p = static_cast<u128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
#endif
}

// (hi * 2^64 + lo) / d for a divisor with its top bit set and hi < d: the quotient, and the
// remainder in `rest`. Two 64-bit divisions of 32-bit digits (long division in base 2^32).
constexpr std::uint64_t divide_128_by_64(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                         std::uint64_t& rest) noexcept {
  constexpr std::uint64_t base = std::uint64_t{1} << 32;
  const std::uint64_t d1 = d >> 32, d0 = d & 0xFFFFFFFFu;
  const std::uint64_t l1 = lo >> 32, l0 = lo & 0xFFFFFFFFu;
  std::uint64_t q1 = hi / d1;
  std::uint64_t r = hi - q1 * d1;
  while (q1 >= base || q1 * d0 > ((r << 32) | l1)) {
    --q1;
    r += d1;
    if (r >= base) break;
  }
  const std::uint64_t middle = (hi << 32) + l1 - q1 * d;
  std::uint64_t q0 = middle / d1;
  r = middle - q0 * d1;
  while (q0 >= base || q0 * d0 > ((r << 32) | l0)) {
    --q0;
    r += d1;
    if (r >= base) break;
  }
  rest = (middle << 32) + l0 - q0 * d;
  return (q1 << 32) + q0;
}

// The reciprocal of a divisor with its top bit set, floor((2^128 - 1) / d) - 2^64, with which
// divide_by_reciprocal divides by it without a division.
constexpr std::uint64_t reciprocal_of(std::uint64_t d) noexcept {
  std::uint64_t rest = 0;
  return divide_128_by_64(~d, ~std::uint64_t{0}, d, rest);
}

// The same quotient and remainder as divide_128_by_64, from d's reciprocal v: an estimate of
// the quotient from one product with v, which is the quotient or one above or below it, then
// corrected by the remainder it leaves (division by an invariant integer, after Moller and
// Granlund, 2011).
[[gnu::always_inline]] constexpr std::uint64_t divide_by_reciprocal(std::uint64_t hi,
                                                                    std::uint64_t lo,
                                                                    std::uint64_t d,
                                                                    std::uint64_t v,
                                                                    std::uint64_t& rest) noexcept {
  const U128 p = multiply_64x64(v, hi);
  // (q1, q0) = v * hi + (hi + 1) * 2^64 + lo
  const std::uint64_t q0 = p.lo + lo;
  std::uint64_t q1 = p.hi + hi + 1 + (q0 < p.lo ? 1 : 0);
  std::uint64_t r = lo - q1 * d;
  // One below about every other time: corrected without a branch, which would be mispredicted.
  const std::uint64_t over = std::uint64_t{0} - static_cast<std::uint64_t>(r > q0);
  q1 += over;
  r += d & over;
  if (r >= d) [[unlikely]] {
    ++q1;
    r -= d;
  }
  rest = r;
  return q1;
}

// The two ways to divide by a significand d, as the quotient's `divide`: by the long
// division, or with d's reciprocal v.
struct LongDivision {
  std::uint64_t d;
  [[gnu::always_inline]] constexpr std::uint64_t operator()(std::uint64_t hi, std::uint64_t lo,
                                                            std::uint64_t& rest) const noexcept {
    return divide_128_by_64(hi, lo, d, rest);
  }
};
struct ReciprocalDivision {
  std::uint64_t d;
  std::uint64_t v;
  [[gnu::always_inline]] constexpr std::uint64_t operator()(std::uint64_t hi, std::uint64_t lo,
                                                            std::uint64_t& rest) const noexcept {
    return divide_by_reciprocal(hi, lo, d, v, rest);
  }
};

// v >> n for 0 < n, with every bit shifted out ORed into bit 0: the value keeps whether it
// was exact, and lies strictly between the same two neighbours of the coarser grid.
[[gnu::always_inline]] constexpr U128 shift_right_sticky(U128 v, int n) noexcept {
  if (n >= 128) return {0, (v.hi | v.lo) != 0 ? 1u : 0u};
  if (n >= 64) {
    const int k = n - 64;
    const std::uint64_t lost = v.lo | (k == 0 ? 0 : v.hi << (64 - k));
    return {0, (k == 0 ? v.hi : v.hi >> k) | (lost != 0 ? 1u : 0u)};
  }
  const std::uint64_t lost = v.lo << (64 - n);
  return {v.hi >> n, ((v.lo >> n) | (v.hi << (64 - n))) | (lost != 0 ? 1u : 0u)};
}

}  // namespace extended_detail

class SoftExtendedDivisor;

class SoftExtended {
 public:
  // Not the FPU: a division costs several multiplications, worth a table where the operands
  // repeat, and a product with -1 or +1 is better a turn of the sign.
  static constexpr bool kOnTheFpu = false;

  constexpr SoftExtended() noexcept = default;

  [[gnu::always_inline]] static constexpr SoftExtended whole(std::uint64_t n) noexcept {
    if (n == 0) return {};
    const int shift = std::countl_zero(n);
    return SoftExtended(false, n << shift, 63 - shift);
  }

  // whole(n) for n below 2^63 (the FPU converts those faster).
  static constexpr SoftExtended small_whole(std::uint64_t n) noexcept { return whole(n); }

  // Exact for every finite double.
  [[gnu::always_inline]] static constexpr SoftExtended of(double x) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;
    if (biased == 0) {
      if (fraction == 0) return SoftExtended(negative, 0, 0);
      const int shift = std::countl_zero(fraction);
      return SoftExtended(negative, fraction << shift, -1074 + 63 - shift);
    }
    return SoftExtended(negative, ((std::uint64_t{1} << 52) | fraction) << 11, biased - 1023);
  }

  constexpr bool is_zero() const noexcept { return significand_ == 0; }
  constexpr bool negative() const noexcept { return negative_; }
  // value = significand * 2^(exponent - 63); the significand's top bit is set unless zero.
  constexpr std::uint64_t significand() const noexcept { return significand_; }
  constexpr int exponent() const noexcept { return exponent_; }

  // -x when `negate`, else x: the product with -1 or +1, without a multiplication.
  constexpr SoftExtended negated_if(bool negate) const noexcept {
    SoftExtended x = *this;
    x.negative_ = x.negative_ != negate;
    return x;
  }

  friend constexpr SoftExtended operator-(SoftExtended x) noexcept {
    x.negative_ = !x.negative_;
    return x;
  }

  [[gnu::always_inline]] friend constexpr SoftExtended operator*(SoftExtended a,
                                                                 SoftExtended b) noexcept {
    const bool negative = a.negative_ != b.negative_;
    if (a.is_zero() || b.is_zero()) return SoftExtended(negative, 0, 0);
    extended_detail::U128 p = extended_detail::multiply_64x64(a.significand_, b.significand_);
    int exponent = a.exponent_ + b.exponent_ + 1;
    if ((p.hi >> 63) == 0) {
      p = {(p.hi << 1) | (p.lo >> 63), p.lo << 1};
      --exponent;
    }
    return rounded(negative, p, exponent);
  }

  // A divisor met many times, its reciprocal prepared once (SoftExtendedDivisor).
  using Divisor = SoftExtendedDivisor;

  friend constexpr SoftExtended operator/(SoftExtended a, SoftExtended b) noexcept {
    return quotient(a, b, extended_detail::LongDivision{b.significand_});
  }

  friend constexpr SoftExtended operator/(SoftExtended a, const Divisor& b) noexcept;

  [[gnu::always_inline]] friend constexpr SoftExtended operator+(SoftExtended a,
                                                                 SoftExtended b) noexcept {
    if (b.is_zero()) {
      if (a.is_zero()) return SoftExtended(a.negative_ && b.negative_, 0, 0);
      return a;
    }
    if (a.is_zero()) return b;
    // x the larger magnitude, y the smaller.
    const bool a_larger = a.exponent_ > b.exponent_ ||
                          (a.exponent_ == b.exponent_ && a.significand_ >= b.significand_);
    const SoftExtended& x = a_larger ? a : b;
    const SoftExtended& y = a_larger ? b : a;
    // x at bits 126..63 of 128, room for a carry above; y below it by the exponent
    // difference, its lost bits kept in bit 0.
    const extended_detail::U128 xs{x.significand_ >> 1, x.significand_ << 63};
    const long gap = static_cast<long>(x.exponent_) - y.exponent_;
    const extended_detail::U128 ys = extended_detail::shift_right_sticky(
        {y.significand_, 0}, gap >= 127 ? 128 : static_cast<int>(gap) + 1);
    extended_detail::U128 s{};
    if (x.negative_ == y.negative_) {
      s.lo = xs.lo + ys.lo;
      s.hi = xs.hi + ys.hi + (s.lo < xs.lo ? 1 : 0);
      // A carry into bit 127 or none: the sum is shifted left by one bit or none, without a
      // branch (the two are about as frequent).
      const auto none = static_cast<unsigned>(1 - (s.hi >> 63));
      s = {(s.hi << none) | ((s.lo >> 63) & none), s.lo << none};
      return rounded(x.negative_, s, x.exponent_ + static_cast<int>(1 - none));
    }
    s.lo = xs.lo - ys.lo;
    s.hi = xs.hi - ys.hi - (xs.lo < ys.lo ? 1 : 0);
    if (s.hi == 0 && s.lo == 0) return {};  // an exact cancellation is +0
    const int lead = s.hi != 0 ? std::countl_zero(s.hi) : 64 + std::countl_zero(s.lo);
    if (lead >= 64) {
      s = {s.lo << (lead - 64), 0};
    } else if (lead > 0) {
      s = {(s.hi << lead) | (s.lo >> (64 - lead)), s.lo << lead};
    }
    return rounded(x.negative_, s, x.exponent_ + 1 - lead);
  }

  friend constexpr SoftExtended operator-(SoftExtended a, SoftExtended b) noexcept {
    return a + -b;
  }

  // The greatest whole number not above the value.
  constexpr SoftExtended floor() const noexcept {
    if (is_zero() || exponent_ >= 63) return *this;
    if (exponent_ < 0)
      return negative_ ? SoftExtended(true, std::uint64_t{1} << 63, 0) : SoftExtended();
    const std::uint64_t fraction_mask = ~std::uint64_t{0} >> (exponent_ + 1);
    if ((significand_ & fraction_mask) == 0) return *this;
    const SoftExtended integral(negative_, significand_ & ~fraction_mask, exponent_);
    return negative_ ? integral - whole(1) : integral;
  }

  // Rounded to the nearest 8-byte real, ties to even; infinite beyond its range, subnormal
  // or zero below it.
  [[gnu::always_inline]] constexpr double to_double() const noexcept {
    const std::uint64_t sign = negative_ ? std::uint64_t{1} << 63 : 0;
    if (is_zero()) return std::bit_cast<double>(sign);
    if (exponent_ > 1023) return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
    // Bits of the significand below the double's last one: 11 for normal results, more
    // for subnormal ones.
    const int dropped = exponent_ >= -1022 ? 11 : 11 + (-1022 - exponent_);
    if (dropped > 64) return std::bit_cast<double>(sign);
    std::uint64_t kept = dropped == 64 ? 0 : significand_ >> dropped;
    const std::uint64_t rest = dropped == 64 ? significand_ : significand_ << (64 - dropped);
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    kept +=
        static_cast<std::uint64_t>(rest > half) | (static_cast<std::uint64_t>(rest == half) & kept);
    if (exponent_ < -1022) {
      // A subnormal field; a carry into bit 52 makes it the smallest normal, as it should.
      return std::bit_cast<double>(sign | kept);
    }
    std::uint64_t biased = static_cast<std::uint64_t>(exponent_ + 1023);
    if (kept == (std::uint64_t{1} << 53)) {
      kept >>= 1;
      ++biased;
      if (biased >= 2047) return std::bit_cast<double>(sign | 0x7FF0000000000000ull);
    }
    return std::bit_cast<double>(sign | (biased << 52) | (kept & 0xFFFFFFFFFFFFFull));
  }

 private:
  constexpr SoftExtended(bool negative, std::uint64_t significand, int exponent) noexcept
      : negative_(negative), significand_(significand), exponent_(exponent) {}

  // a / b rounded, with `divide` giving the quotient and remainder of 128 bits by b's
  // significand.
  template <typename Divide>
  [[gnu::always_inline]] static constexpr SoftExtended quotient(SoftExtended a, SoftExtended b,
                                                                Divide divide) noexcept {
    const bool negative = a.negative_ != b.negative_;
    if (a.is_zero()) return SoftExtended(negative, 0, 0);
    // a's significand times 2^64 when below b's, else times 2^63: a quotient of 64 bits with
    // the top one set. Chosen without a branch: either is as frequent.
    const auto below_b = static_cast<std::uint64_t>(a.significand_ < b.significand_);
    std::uint64_t rest = 0;
    const std::uint64_t q =
        divide(a.significand_ >> (1 - below_b), (a.significand_ << 63) & (below_b - 1), rest);
    const int exponent = a.exponent_ - b.exponent_ - static_cast<int>(below_b);
    // The remainder against half the divisor stands for the bits below the quotient: 0 when
    // none, a half with or without a sticky bit when at or above half, else a sticky bit.
    const std::uint64_t other = b.significand_ - rest;
    const std::uint64_t below =
        (static_cast<std::uint64_t>(rest >= other) << 63) |
        (static_cast<std::uint64_t>(rest != 0) & static_cast<std::uint64_t>(rest != other));
    return rounded(negative, {q, below}, exponent);
  }

  // value = (v.hi + v.lo / 2^64) * 2^(exponent - 63) with v.hi's top bit set, rounded.
  [[gnu::always_inline]] static constexpr SoftExtended rounded(bool negative,
                                                               extended_detail::U128 v,
                                                               int exponent) noexcept {
    constexpr std::uint64_t half = std::uint64_t{1} << 63;
    // Up or not without a branch: either is as frequent.
    v.hi += static_cast<std::uint64_t>(v.lo > half) |
            (static_cast<std::uint64_t>(v.lo == half) & v.hi & 1);
    if (v.hi == 0) [[unlikely]] {  // carried out of all 64 bits
      v.hi = half;
      ++exponent;
    }
    return SoftExtended(negative, v.hi, exponent);
  }

  bool negative_ = false;
  std::uint64_t significand_ = 0;
  int exponent_ = 0;
};

// A divisor met many times (60, 3600, the powers of ten): its reciprocal is prepared once, and
// a division by it costs two multiplications. The same quotient as dividing by the value.
class SoftExtendedDivisor {
 public:
  constexpr explicit SoftExtendedDivisor(SoftExtended value) noexcept
      : value_(value),
        reciprocal_(value.is_zero() ? 0 : extended_detail::reciprocal_of(value.significand())) {}
  constexpr SoftExtended value() const noexcept { return value_; }
  constexpr std::uint64_t reciprocal() const noexcept { return reciprocal_; }

 private:
  SoftExtended value_;
  std::uint64_t reciprocal_;
};

[[gnu::always_inline]] constexpr SoftExtended operator/(SoftExtended a,
                                                        const SoftExtendedDivisor& b) noexcept {
  return SoftExtended::quotient(
      a, b.value(), extended_detail::ReciprocalDivision{b.value().significand(), b.reciprocal()});
}

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define MAPDB_HAS_X87_EXTENDED 1

// The same operations on the x87 FPU, whose long double has the 64-bit significand and whose
// precision control Linux leaves at 64 bits.
class X87Extended {
 public:
  // The FPU divides and multiplies as fast as a test would take.
  static constexpr bool kOnTheFpu = true;

  constexpr X87Extended() noexcept = default;
  static constexpr X87Extended whole(std::uint64_t n) noexcept {
    return X87Extended(static_cast<long double>(n));
  }
  // The same for n below 2^63, without the FPU's fix-up of an unsigned conversion.
  static constexpr X87Extended small_whole(std::uint64_t n) noexcept {
    return X87Extended(static_cast<long double>(static_cast<std::int64_t>(n)));
  }
  static constexpr X87Extended of(double x) noexcept {
    return X87Extended(static_cast<long double>(x));
  }

  constexpr bool is_zero() const noexcept { return value_ == 0.0L; }
  constexpr long double value() const noexcept { return value_; }

  constexpr X87Extended negated_if(bool negate) const noexcept {
    return negate ? X87Extended(-value_) : *this;
  }
  friend constexpr X87Extended operator-(X87Extended x) noexcept { return X87Extended(-x.value_); }
  friend constexpr X87Extended operator+(X87Extended a, X87Extended b) noexcept {
    return X87Extended(a.value_ + b.value_);
  }
  friend constexpr X87Extended operator-(X87Extended a, X87Extended b) noexcept {
    return X87Extended(a.value_ - b.value_);
  }
  friend constexpr X87Extended operator*(X87Extended a, X87Extended b) noexcept {
    return X87Extended(a.value_ * b.value_);
  }
  friend constexpr X87Extended operator/(X87Extended a, X87Extended b) noexcept {
    return X87Extended(a.value_ / b.value_);
  }
  // The FPU divides as fast by any value: a divisor is the value.
  class Divisor;
  friend constexpr X87Extended operator/(X87Extended a, const Divisor& b) noexcept;
  X87Extended floor() const noexcept { return X87Extended(__builtin_floorl(value_)); }
  constexpr double to_double() const noexcept { return static_cast<double>(value_); }

 private:
  constexpr explicit X87Extended(long double v) noexcept : value_(v) {}
  long double value_ = 0.0L;
};

class X87Extended::Divisor {
 public:
  constexpr explicit Divisor(X87Extended value) noexcept : value_(value) {}
  constexpr X87Extended value() const noexcept { return value_; }

 private:
  X87Extended value_;
};

constexpr X87Extended operator/(X87Extended a, const X87Extended::Divisor& b) noexcept {
  return a / b.value();
}
#endif

#if defined(MAPDB_HAS_X87_EXTENDED) && !defined(MAPDB_SOFT_EXTENDED)
using Extended = X87Extended;
#else
using Extended = SoftExtended;
#endif

}  // namespace mapdb
