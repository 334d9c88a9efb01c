#include "services/input/number_grammar.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "services/errors/runtime_error.h"
#include "services/input/extended.h"
#include "services/input/number_scanner.h"

namespace mapdb {
namespace {

// Beyond these decimal exponents (with 1 to 18 significant digits) the value is certainly
// above the 8-byte range or certainly rounds to 0; the scaling never sees them.
constexpr long kMaxScale = 400;
constexpr long kMinScale = -400;

bool ignored_inside(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads the text as the number's characters: blanks, TABs, carriage returns and line feeds
// are invisible, so "1 2" is 12 and "- 5" is -5. `end` is just past the last character taken.
class TextSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}

  char peek() {
    while (pos_ < text_.size() && ignored_inside(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void take() { end_ = ++pos_; }
  std::size_t end() const noexcept { return end_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// 10^k for k up to kMaxScale. Above 10^27 the power is the product, taken left to right, of
// as many factors 10^27 as fit and then the exact power for the rest, each product rounded
// to the 64-bit significand: the same sequence of operations, so the same result, on every
// build.
Extended power_of_ten(long k) {
  Extended p = Extended::whole(1);
  while (k > 27) {
    p = p * common_number::kExactPowersOfTen[27];
    k -= 27;
  }
  return p * common_number::kExactPowersOfTen[static_cast<std::size_t>(k)];
}

}  // namespace

bool try_form_decimal_value(std::uint64_t significand, long scale, bool negative,
                            double& value) noexcept {
  value = 0.0;
  if (significand == 0 || scale < kMinScale) return true;
  // A whole number of at most 53 bits is exact as an 8-byte real: nothing to round.
  if (scale == 0 && significand <= (std::uint64_t{1} << 53)) {
    const double d = static_cast<double>(significand);
    value = negative ? -d : d;
    return true;
  }
  if (scale > kMaxScale) return false;
  // 10^k for k up to 27 is exact: a division by it takes its prepared divisor.
  const Extended v = scale >= 0 ? Extended::whole(significand) * power_of_ten(scale)
                     : scale >= -27
                         ? Extended::whole(significand) /
                               common_number::kExactPowerDivisors[static_cast<std::size_t>(-scale)]
                         : Extended::whole(significand) / power_of_ten(-scale);
  // Infinite as an 8-byte real from half an ulp above DBL_MAX on.
  const double d = v.to_double();
  if (std::isinf(d)) return false;
  if (d == 0.0) return true;  // below the 8-byte range: zero, never a negative zero
  value = negative ? -d : d;
  return true;
}

double form_decimal_value(std::uint64_t significand, long scale, bool negative) {
  double value;
  if (!try_form_decimal_value(significand, scale, negative, value)) {
    raise_runtime_error(err::kOverflow);
  }
  return value;
}

ScannedNumber scan_number_in_full(std::string_view text) {
  TextSource source(text);
  ScannedNumber result = number_scanner::scan(source);
  result.length = source.end();
  return result;
}

ScannedNumber scan_number(std::string_view text) {
  ScannedNumber result;
  const char* end = text.data() + text.size();
  const char* stop = scan_common_number(text.data(), end, result);
  if (stop != nullptr && (stop == end || !continues_number(*stop))) return result;
  return scan_number_in_full(text);
}

double text_to_number(std::string_view text) {
  return scan_number(text).value;
}

void raise_real4_overflow() {
  raise_runtime_error(err::kOverflow);
}

ItemValue deliver_number(const ScannedNumber& number, ItemKind kind) {
  const double v = number.value;
  switch (kind) {
    case ItemKind::Real8:
      return v;
    case ItemKind::Real4:
      return deliver_real4(number);
    case ItemKind::Integer16: {
      double r = number.plain_integer ? v : std::nearbyint(v);  // ties to even
      if (!(r >= -32768.0 && r <= 32767.0)) raise_runtime_error(err::kOverflow);
      return static_cast<std::int16_t>(r);
    }
    case ItemKind::Text:
      break;
  }
  raise_runtime_error(err::kTypeMismatch);
}

}  // namespace mapdb
