#include "mapdb/real_text.h"

#include <charconv>
#include <cstdint>

namespace mapdb {
namespace {

template <typename Real>
char* write_shortest(char* at, Real x) noexcept {
  const Real magnitude = x < 0 ? -x : x;
  // A whole number whose neighbours lie at most 1 away has no shorter form than its digits:
  // counts, record numbers, codes and identifiers, written without the general search.
  constexpr Real kExactWhole = sizeof(Real) == 4 ? 0x1p24f : 0x1p53;
  if (magnitude >= 1 && magnitude <= kExactWhole) {
    const auto whole = static_cast<std::int64_t>(x);
    if (static_cast<Real>(whole) == x) return std::to_chars(at, at + kRealTextRoom, whole).ptr;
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
