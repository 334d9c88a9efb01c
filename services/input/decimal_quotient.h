#pragma once
// significand / 10^k for a decimal read with k decimals, as the number scaling defines it
// (the quotient rounded to a 64-bit significand, then to an 8-byte real), by the 8-byte
// division of the CPU: where the quotient is otherwise made in integers, several times faster.
//
// The CPU rounds the quotient once, to the nearest 8-byte real r. Rounding first to 64 bits
// gives another real only when the quotient lies within half a 64-bit unit of a halfway
// point between two 8-byte reals; the remainder of the division, exact in 64 bits, tells how
// near it lies, and near such a point the caller makes the quotient step by step.

#include <array>
#include <bit>
#include <cstdint>

namespace mapdb::decimal_quotient {

// 10^k, k = 0..18: exact as 8-byte reals, and below 2^63.
inline constexpr std::size_t kMostDecimals = 18;
inline constexpr std::array<std::uint64_t, kMostDecimals + 1> kPowers = [] {
  std::array<std::uint64_t, kMostDecimals + 1> powers{};
  std::uint64_t p = 1;
  for (auto& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();
inline constexpr std::array<double, kMostDecimals + 1> kRealPowers = [] {
  std::array<double, kMostDecimals + 1> powers{};
  for (std::size_t k = 0; k < powers.size(); ++k) powers[k] = static_cast<double>(kPowers[k]);
  return powers;
}();

// Sets `value` to significand / 10^decimals and returns true, or returns false where the
// quotient lies too near a halfway point to tell. For a significand from 1 to 2^53 - 1 and
// 1 to 18 decimals.
[[gnu::always_inline]] inline bool try_quotient(std::uint64_t significand, std::size_t decimals,
                                                double& value) noexcept {
  // Exact operands, so the division's one rounding is to the nearest real r.
  const double r =
      static_cast<double>(static_cast<std::int64_t>(significand)) / kRealPowers[decimals];
  const auto bits = std::bit_cast<std::uint64_t>(r);
  // r = mantissa / 2^shift; the quotient is below 2^53 / 10, so the shift is positive.
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 1075 - static_cast<int>(bits >> 52);
  // The remainder (quotient - r) * 2^shift * 10^decimals = significand * 2^shift - mantissa *
  // 10^decimals is at most half of 10^decimals, below 2^63: the low 64 bits of the two
  // products, wrapping, give it exactly.
  const std::uint64_t scaled = shift < 64 ? significand << shift : 0;
  const auto remainder = static_cast<std::int64_t>(scaled - mantissa * kPowers[decimals]);
  const std::uint64_t power = kPowers[decimals];
  const std::uint64_t doubled =
      2 * static_cast<std::uint64_t>(remainder < 0 ? -remainder : remainder);
  // A halfway point is at a remainder of 10^decimals / 2; too near is within half a 64-bit
  // unit of it (2^-12 of r's unit), with as much again to spare. Below a power of two the
  // halfway point under r is nearer: those few quotients are left to the caller too.
  const std::uint64_t distance = doubled > power ? doubled - power : power - doubled;
  value = r;
  return distance > (power >> 10) && (mantissa != (std::uint64_t{1} << 52) || remainder == 0);
}

}  // namespace mapdb::decimal_quotient
