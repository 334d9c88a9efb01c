#include "dump/page_number.h"

#include <charconv>
#include <cmath>

namespace mapdb {
namespace {

// Up to here a hundredth is far coarser than the rounding error of x * 100, so that the
// rounded product is the rounded exact value but for near-halves.
constexpr double kLargestHundredths = 2e9;

// A negative number (or -0) is kept as the complement of its hundredths, so that -0.00 stays.
std::int32_t signed_code(bool negative, std::int64_t hundredths) {
  return static_cast<std::int32_t>(negative ? ~hundredths : hundredths);
}

}  // namespace

std::optional<std::int32_t> page_hundredths(double x) noexcept {
  const double scaled = std::fabs(x) * 100.0;
  if (!(scaled < kLargestHundredths)) return std::nullopt;  // NaN too
  const double below = std::floor(scaled);
  const double fraction = scaled - below;
  if (std::fabs(fraction - 0.5) > 1e-6) {
    return signed_code(std::signbit(x), static_cast<std::int64_t>(below) + (fraction > 0.5));
  }
  // Near a half: the exact decimal value of x decides, as the C library rounds it.
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, std::fabs(x), std::chars_format::fixed, 2).ptr;
  std::int64_t hundredths = 0;
  for (const char* p = text; p < end; ++p) {
    if (*p != '.') hundredths = hundredths * 10 + (*p - '0');
  }
  return signed_code(std::signbit(x), hundredths);
}

char* write_page_hundredths(char* at, std::int32_t code) noexcept {
  std::uint32_t hundredths = static_cast<std::uint32_t>(code);
  if (code < 0) {
    *at++ = '-';
    hundredths = ~hundredths;
  }
  at = std::to_chars(at, at + 12, hundredths / 100).ptr;
  const std::uint32_t rest = hundredths % 100;
  *at++ = '.';
  *at++ = static_cast<char>('0' + rest / 10);
  *at++ = static_cast<char>('0' + rest % 10);
  return at;
}

char* write_page_number(char* at, double x) noexcept {
  if (const auto hundredths = page_hundredths(x)) return write_page_hundredths(at, *hundredths);
  return std::to_chars(at, at + kPageNumberRoom, x, std::chars_format::fixed, 2).ptr;
}

void append_page_number(std::string& out, double x) {
  char text[kPageNumberRoom];
  out.append(text, write_page_number(text, x));
}

}  // namespace mapdb
