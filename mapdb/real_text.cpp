#include "mapdb/real_text.h"

#include <charconv>

namespace mapdb {
namespace {

template <typename Real>
void append_shortest(std::string& out, Real x) {
  char buffer[64];
  const Real magnitude = x < 0 ? -x : x;
  const auto result =
      magnitude >= 1 && magnitude < static_cast<Real>(1e16)
          ? std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed)
          : std::to_chars(buffer, buffer + sizeof buffer, x);
  out.append(buffer, result.ptr);
}

}  // namespace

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
