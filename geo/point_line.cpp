#include "geo/point_line.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "geo/digit_degrees.h"
#include "services/input/number_grammar.h"

namespace mapdb {

bool is_five_digit_identifier(std::string_view field) noexcept {
  if (field.empty()) return false;
  for (unsigned char c : field) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string_view cut_field(std::string_view line, PointLineField field) {
  const std::size_t start = field.column - 1;
  if (start >= line.size()) return {};
  return line.substr(start, field.width);
}

// The same test as upper-casing the letter and comparing it with "N", without a copy.
double latitude_sign(std::string_view letter) {
  return letter.size() == 1 && (letter[0] == 'N' || letter[0] == 'n') ? 1.0 : -1.0;
}

double longitude_sign(std::string_view letter) {
  return letter.size() == 1 && (letter[0] == 'E' || letter[0] == 'e') ? 1.0 : -1.0;
}

namespace {

// The number a field holds, as text_to_number gives it. A field of digits with at most one
// point (at most six characters, so never more than 18 digits) is read here in one pass:
// its value is the same decimal, formed the same way.
[[gnu::always_inline]] inline double field_number(std::string_view line, PointLineField field) {
  // A line that holds every column, the common case, needs no cut.
  const std::string_view text = line.size() >= kLastPointLineColumn
                                    ? std::string_view(line.data() + field.column - 1, field.width)
                                    : cut_field(line, field);
  std::uint64_t digits = 0;
  const char* point = nullptr;
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d < 10) {
      digits = digits * 10 + d;
    } else if (*p == '.' && point == nullptr) {
      point = p;
    } else {
      return text_to_number(text);
    }
  }
  if (point == nullptr || point + 1 == end) return static_cast<double>(digits);
  return common_number::decimal_value(digits, -(end - point - 1), false);
}

// The layout nearly every point line has: all 32 columns there, digits in every column of
// the numeric fields, the seconds written with three decimals ("ss.sss"). Columns 8, 11, 18,
// 22, 25 and 32 are free.
constexpr std::string_view kDigitsTemplate = "9999999 99 99.999 999 99 99.999 ";
constexpr std::size_t kLatitudePoint = 13;
constexpr std::size_t kLongitudePoint = 27;

// Eight bytes of the template: 0xFF where a digit must stand, in the order memory holds them.
constexpr std::uint64_t digit_mask(std::size_t from) {
  std::array<unsigned char, 8> bytes{};
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = kDigitsTemplate[from + i] == '9' ? 0xFF : 0;
  return std::bit_cast<std::uint64_t>(bytes);
}

// Nonzero bytes where the eight bytes of `x` are not '0'..'9'. A carry of the added 6 out of
// a byte at 0xFA or above can only mark the byte above it as well: never a false digit.
constexpr std::uint64_t non_digit_bytes(std::uint64_t x) {
  constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0u, threes = 0x3030303030303030u;
  return ((x & high) ^ threes) | (((x + 0x0606060606060606u) & high) ^ threes);
}

bool has_digits_layout(const char* line) {
  std::uint64_t bad = 0;
  for (std::size_t from = 0; from < kLastPointLineColumn; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, line + from, sizeof word);
    bad |= non_digit_bytes(word) & digit_mask(from);
  }
  return bad == 0 && line[kLatitudePoint] == '.' && line[kLongitudePoint] == '.';
}

// The whole number the `width` digits from `at` spell.
[[gnu::always_inline]] inline std::uint64_t digits_at(const char* at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = value * 10 + unsigned(at[i] - '0');
  return value;
}

// One coordinate of a line of that layout: the degrees of `width` digits from `degrees`, then
// the minutes and the seconds ("ss.sss") after a free column each.
[[gnu::always_inline]] inline double coordinate_at(const char* degrees, std::size_t width,
                                                   bool positive) {
  const char* const minutes = degrees + width + 1;
  const char* const seconds = minutes + 3;
  return digit_degrees::degrees_of_digits(digits_at(degrees, width), digits_at(minutes, 2),
                                          digits_at(seconds, 2) * 1000 + digits_at(seconds + 3, 3),
                                          !positive);
}

// convert_point_line for a line of that layout, its fields taken from their fixed places.
GeographicPoint convert_digits_layout(const char* line) {
  GeographicPoint point;
  point.identifier = static_cast<float>(digits_at(line, 5));
  const auto letter = [line](PointLineField field) {
    return std::string_view(line + field.column - 1, 1);
  };
  point.latitude =
      coordinate_at(line + kLatitudeDegreesField.column - 1, kLatitudeDegreesField.width,
                    latitude_sign(letter(kLatitudeLetterField)) > 0);
  point.longitude =
      coordinate_at(line + kLongitudeDegreesField.column - 1, kLongitudeDegreesField.width,
                    longitude_sign(letter(kLongitudeLetterField)) > 0);
  return point;
}

}  // namespace

std::optional<GeographicPoint> convert_point_line(std::string_view line) {
  if (line.size() >= kLastPointLineColumn && has_digits_layout(line.data())) {
    return convert_digits_layout(line.data());
  }
  const std::string_view identifier = cut_field(line, kIdentifierField);
  if (!is_five_digit_identifier(identifier)) return std::nullopt;
  GeographicPoint point;
  point.identifier = static_cast<float>(field_number(line, kIdentifierField));
  point.latitude = dms_to_degrees(latitude_sign(cut_field(line, kLatitudeLetterField)),
                                  field_number(line, kLatitudeDegreesField),
                                  field_number(line, kLatitudeMinutesField),
                                  field_number(line, kLatitudeSecondsField));
  point.longitude = dms_to_degrees(longitude_sign(cut_field(line, kLongitudeLetterField)),
                                   field_number(line, kLongitudeDegreesField),
                                   field_number(line, kLongitudeMinutesField),
                                   field_number(line, kLongitudeSecondsField));
  return point;
}

}  // namespace mapdb
