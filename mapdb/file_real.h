#pragma once
// The real-number format of the data base files: IEEE singles and doubles rebuilt with the
// exponent byte last, biased by 129, and 0 meaning the value zero.

#include <array>
#include <cstdint>
#include <cstring>

namespace mapdb {

using FileReal4 = std::array<std::uint8_t, 4>;
using FileReal8 = std::array<std::uint8_t, 8>;

// Whether both file reals hold a value of that size: below 2^127 in magnitude (no infinity,
// no NaN). A value beyond is an overflow (6) wherever it is met.
bool is_encodable(double x) noexcept;

// Zero, -0.0 and subnormals give zero bytes; 6 at 2^127 and beyond, infinities and NaNs.
FileReal4 encode_real4(float x);
// Below 2^-128 in magnitude gives zero bytes; 6 at 2^127 and beyond, infinities and NaNs.
FileReal8 encode_real8(double x);

// The inverse conversions, exact. An exponent byte of 0 gives 0.0.
float decode_real4(const FileReal4& bytes) noexcept;
double decode_real8(const FileReal8& bytes) noexcept;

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
