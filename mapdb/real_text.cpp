#include "mapdb/real_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "services/input/decimal_quotient.h"

namespace mapdb {
namespace {

// "00" to "99": the digits of a whole number are written two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The digits of n, from 1 to 2^63 - 1, as std::to_chars writes them. Whole numbers are most
// of what the dumps write (identifiers, codes, record numbers, one per field), and this is
// about twice as fast: the length from the bit length, then two digits a step.
char* write_whole(char* at, std::uint64_t n) noexcept {
  // bit length * log10(2), one short of the length or the length itself.
  const int estimate = ((64 - std::countl_zero(n)) * 1233) >> 12;
  const int length =
      estimate +
      static_cast<int>(n >= decimal_quotient::kPowers[static_cast<std::size_t>(estimate)]);
  char* p = at + length;
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * (n % 100)], 2);
    n /= 100;
  }
  if (n >= 10) {
    std::memcpy(p - 2, &kDigitPairs[2 * n], 2);
  } else {
    p[-1] = static_cast<char>('0' + n);
  }
  return at + length;
}

template <typename Real>
char* write_shortest(char* at, Real x) noexcept {
  const Real magnitude = x < 0 ? -x : x;
  // A whole number whose neighbours lie at most 1 away has no shorter form than its digits:
  // counts, record numbers, codes and identifiers, written without the general search.
  constexpr Real kExactWhole = sizeof(Real) == 4 ? 0x1p24f : 0x1p53;
  if (magnitude >= 1 && magnitude <= kExactWhole) {
    const auto whole = static_cast<std::int64_t>(x);
    if (static_cast<Real>(whole) == x) {
      if (whole < 0) *at++ = '-';
      return write_whole(at, static_cast<std::uint64_t>(whole < 0 ? -whole : whole));
    }
  }
  return magnitude >= 1 && magnitude < static_cast<Real>(1e16)
             ? std::to_chars(at, at + kRealTextRoom, x, std::chars_format::fixed).ptr
             : std::to_chars(at, at + kRealTextRoom, x).ptr;
}

template <typename Real>
void append_shortest(std::string& out, Real x) {
  char buffer[kRealTextRoom];
  out.append(buffer, write_shortest(buffer, x));
}

}  // namespace

char* write_real(char* at, float x) noexcept {
  return write_shortest(at, x);
}

char* write_real(char* at, double x) noexcept {
  return write_shortest(at, x);
}

void append_real(std::string& out, float x) {
  append_shortest(out, x);
}

void append_real(std::string& out, double x) {
  append_shortest(out, x);
}

std::string real_text(float x) {
  std::string out;
  append_real(out, x);
  return out;
}

std::string real_text(double x) {
  std::string out;
  append_real(out, x);
  return out;
}

}  // namespace mapdb
