#pragma once
// The real-number format of the data base files: IEEE singles and doubles rebuilt with the
// exponent byte last, biased by 129, and 0 meaning the value zero.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mapdb {

using FileReal4 = std::array<std::uint8_t, 4>;
using FileReal8 = std::array<std::uint8_t, 8>;

// Whether both file reals hold a value of that size: below 2^127 in magnitude (no infinity,
// no NaN). A value beyond is an overflow (6) wherever it is met.
inline bool is_encodable(double x) noexcept {
  return x < 0x1p127 && x > -0x1p127;  // false for NaN as well
}

// 6: a value too large for a file real.
[[noreturn]] void raise_file_real_overflow();

// Both formats keep the IEEE fraction as it is and move the sign next to the top mantissa
// bits; only the exponent is rebased (bias 129 instead of 127 or 1023) and stored last. The
// bytes are those of one little-endian word. Inline: every record of a data base encodes
// several.

template <typename Word>
std::array<std::uint8_t, sizeof(Word)> little_endian_bytes(Word word) noexcept {
  std::array<std::uint8_t, sizeof(Word)> out;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), &word, sizeof word);
  } else {
    for (std::size_t i = 0; i < sizeof word; ++i) {
      out[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
  }
  return out;
}

// Zero, -0.0 and subnormals give zero bytes; 6 at 2^127 and beyond, infinities and NaNs.
[[gnu::always_inline]] inline FileReal4 encode_real4(float x) {
  const auto bits = std::bit_cast<std::uint32_t>(x);
  const std::uint32_t sign = bits >> 31;
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t fraction = bits & 0x7FFFFFu;

  if (exponent == 0) return {};  // zero, -0.0 and subnormals
  // 2^127 and beyond, infinities and NaNs would need an exponent byte above 255.
  if (exponent >= 254) raise_file_real_overflow();
  return little_endian_bytes(fraction | (sign << 23) | ((exponent + 2) << 24));
}

// Below 2^-128 in magnitude gives zero bytes; 6 at 2^127 and beyond, infinities and NaNs.
[[gnu::always_inline]] inline FileReal8 encode_real8(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t sign = bits >> 63;
  const std::uint64_t exponent = (bits >> 52) & 0x7FFu;
  const std::uint64_t fraction = bits & 0xFFFFFFFFFFFFFull;

  // Below 2^-128 the exponent byte would be 0 or less: stored as zero.
  if (exponent < 895) return {};
  if (exponent >= 1150) raise_file_real_overflow();
  // 55 mantissa bits, the lowest three zero.
  return little_endian_bytes((fraction << 3) | (sign << 55) | ((exponent - 894) << 56));
}

// The inverse conversions, exact. An exponent byte of 0 gives 0.0.
double decode_real8(const FileReal8& bytes) noexcept;
// Exponent bytes 1 and 2, below the smallest normal single.
float decode_small_real4(const FileReal4& bytes) noexcept;
// Inline: a reader decodes seven for every point.
inline float decode_real4(const FileReal4& bytes) noexcept {
  const std::uint32_t exponent = bytes[3];
  if (exponent == 0) return 0.0f;
  if (exponent < 3) return decode_small_real4(bytes);
  const std::uint32_t word =
      std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16);
  // The sign from bit 23 to bit 31, the exponent rebased below the fraction's 23 bits.
  return std::bit_cast<float>(((word & 0x800000u) << 8) | ((exponent - 2) << 23) |
                              (word & 0x7FFFFFu));
}

// The file real that starts at `bytes` in a record.
inline FileReal4 real4_at(const std::uint8_t* bytes) noexcept {
  FileReal4 out;
  std::memcpy(out.data(), bytes, out.size());
  return out;
}
inline FileReal8 real8_at(const std::uint8_t* bytes) noexcept {
  FileReal8 out;
  std::memcpy(out.data(), bytes, out.size());
  return out;
}

}  // namespace mapdb
