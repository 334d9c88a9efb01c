#include "mapdb/file_real.h"

#include <bit>
#include <cmath>

#include "services/errors/runtime_error.h"

namespace mapdb {

void raise_file_real_overflow() {
  raise_runtime_error(err::kOverflow);
}

float decode_small_real4(const FileReal4& bytes) noexcept {
  // The encoder never writes these exponent bytes, but a file may hold them.
  const std::uint32_t exponent = bytes[3];
  const std::uint32_t sign = bytes[2] >> 7;
  const std::uint32_t fraction = std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                                 ((std::uint32_t{bytes[2]} & 0x7Fu) << 16);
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
