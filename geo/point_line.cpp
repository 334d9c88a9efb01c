#include "geo/point_line.h"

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

std::optional<GeographicPoint> convert_point_line(std::string_view line) {
  const std::string_view identifier = cut_field(line, kIdentifierField);
  if (!is_five_digit_identifier(identifier)) return std::nullopt;
  GeographicPoint point;
  point.identifier = static_cast<float>(text_to_number(identifier));
  point.latitude = dms_to_degrees(latitude_sign(cut_field(line, kLatitudeLetterField)),
                                  text_to_number(cut_field(line, kLatitudeDegreesField)),
                                  text_to_number(cut_field(line, kLatitudeMinutesField)),
                                  text_to_number(cut_field(line, kLatitudeSecondsField)));
  point.longitude = dms_to_degrees(longitude_sign(cut_field(line, kLongitudeLetterField)),
                                   text_to_number(cut_field(line, kLongitudeDegreesField)),
                                   text_to_number(cut_field(line, kLongitudeMinutesField)),
                                   text_to_number(cut_field(line, kLongitudeSecondsField)));
  return point;
}

}  // namespace mapdb
