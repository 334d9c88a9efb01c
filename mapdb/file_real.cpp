#include "mapdb/file_real.h"

#include <bit>
#include <cmath>

#include "services/errors/runtime_error.h"

namespace mapdb {

// Both formats keep the IEEE fraction as it is and move the sign next to the top mantissa
// bits; only the exponent is rebased (bias 129 instead of 127 or 1023) and stored last.

bool is_encodable(double x) noexcept {
  return std::fabs(x) < 0x1p127;  // false for NaN as well
}

FileReal4 encode_real4(float x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t sign = bits >> 31;
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t fraction = bits & 0x7FFFFFu;

  if (exponent == 0) return {};  // zero, -0.0 and subnormals
  // 2^127 and beyond, infinities and NaNs would need an exponent byte above 255.
  if (exponent >= 254) raise_runtime_error(err::kOverflow);

  return {static_cast<std::uint8_t>(fraction), static_cast<std::uint8_t>(fraction >> 8),
          static_cast<std::uint8_t>((sign << 7) | ((fraction >> 16) & 0x7Fu)),
          static_cast<std::uint8_t>(exponent + 2)};
}

FileReal8 encode_real8(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t sign = bits >> 63;
  const std::uint64_t exponent = (bits >> 52) & 0x7FFu;
  const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;

  // Below 2^-128 the exponent byte would be 0 or less: stored as zero.
  if (exponent < 895) return {};
  if (exponent >= 1150) raise_runtime_error(err::kOverflow);

  const std::uint64_t mantissa = fraction << 3;  // 55 bits, the lowest three zero
  FileReal8 out{};
  for (int i = 0; i < 6; ++i) out[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  out[6] = static_cast<std::uint8_t>((sign << 7) | ((mantissa >> 48) & 0x7Fu));
  out[7] = static_cast<std::uint8_t>(exponent - 894);
  return out;
}

float decode_real4(const FileReal4& bytes) noexcept {
  const std::uint32_t exponent = bytes[3];
  if (exponent == 0) return 0.0f;
  const std::uint32_t sign = bytes[2] >> 7;
  const std::uint32_t fraction = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                                 ((std::uint32_t{bytes[2]} & 0x7Fu) << 16);
  if (exponent >= 3) {
    return std::bit_cast<float>((sign << 31) | ((exponent - 2) << 23) | fraction);
  }
  // Exponent bytes 1 and 2 lie below the smallest normal single; the encoder never writes
  // them, but a file may hold them.
  const double magnitude =
      std::ldexp(static_cast<double>(0x800000u | fraction), static_cast<int>(exponent) - 152);
  return static_cast<float>(sign != 0 ? -magnitude : magnitude);
}

double decode_real8(const FileReal8& bytes) noexcept {
  const std::uint64_t exponent = bytes[7];
  if (exponent == 0) return 0.0;
  const std::uint64_t sign = bytes[6] >> 7;
  std::uint64_t mantissa = std::uint64_t{bytes[6]} & 0x7Fu;
  for (int i = 5; i >= 0; --i) mantissa = (mantissa << 8) | bytes[i];

  // The file keeps three bits more than a double: round them away, halves to even. The
  // encoder leaves them zero, so its output comes back exactly.
  std::uint64_t fraction = mantissa >> 3;
  std::uint64_t biased = exponent + 894;
  const std::uint64_t rest = mantissa & 7u;
  if (rest > 4 || (rest == 4 && (fraction & 1u) != 0)) {
    if (++fraction == (std::uint64_t{1} << 52)) {
      fraction = 0;
      ++biased;
    }
  }
  return std::bit_cast<double>((sign << 63) | (biased << 52) | fraction);
}

}  // namespace mapdb
