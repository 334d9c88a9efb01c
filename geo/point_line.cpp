#include "geo/point_line.h"

#include <cstdint>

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

}  // namespace

std::optional<GeographicPoint> convert_point_line(std::string_view line) {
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
