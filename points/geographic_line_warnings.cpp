/*
 * Collects warnings about a fixed-column point line that can be read, but perhaps not as it was
 * meant. The overload without a point converts the line first and hands the result on; the other
 * checks the line's length, separators, number fields and hemisphere letters, then the range of
 * the converted coordinates. Warnings are appended in that order, after whatever the vector
 * already holds.
 */
#include "points/geographic_line_warnings.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "geo/point_line.h"
#include "points/message_text.h"
#include "services/errors/runtime_error.h"
#include "services/input/number_grammar.h"

namespace mapdb {
namespace {

struct NumberField {
  PointLineField field;
  const char* name;
  bool fraction;    // seconds may carry a decimal point
  double at_least;  // a value from here on is a warning (0: none)
};

// Degrees have no limit here because their bound depends on the whole coordinate, which is checked
// after conversion.
constexpr NumberField kNumberFields[] = {
    {kLatitudeDegreesField, "latitude degrees", false, 0.0},
    {kLatitudeMinutesField, "latitude minutes", false, 60.0},
    {kLatitudeSecondsField, "latitude seconds", true, 60.0},
    {kLongitudeDegreesField, "longitude degrees", false, 0.0},
    {kLongitudeMinutesField, "longitude minutes", false, 60.0},
    {kLongitudeSecondsField, "longitude seconds", true, 60.0},
};

std::string columns_of(PointLineField field) {
  if (field.width == 1) return "column " + std::to_string(field.column);
  // A field at column 5 with width 2 gives "columns 5-6".
  return "columns " + std::to_string(field.column) + "-" +
         std::to_string(field.column + field.width - 1);
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A number field as the layout wants it: blanks before the number are harmless (it is read
// the same), then digits, in seconds with one decimal point among them.
void check_number_field(std::string_view line, const NumberField& number,
                        std::vector<std::string>& warnings) {
  const std::string_view text = cut_field(line, number.field);
  if (text.empty()) return;  // beyond the end of the line, said once for the line
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // A field of blanks alone is a fault. So is a blank after the first digit: " 7" passes, "7 "
  // does not.
  bool fault = i == text.size();
  bool point_seen = false;
  for (std::size_t j = i; j < text.size() && !fault; ++j) {
    if (is_digit(text[j])) continue;
    if (number.fraction && text[j] == '.' && !point_seen) {
      point_seen = true;
      continue;
    }
    fault = true;
  }
  // The sign is dropped, so "-5" is reported for its minus sign and shown as 5.
  const double value = std::fabs(text_to_number(text));
  if (fault) {
    warnings.push_back(std::string(number.name) + " (" + columns_of(number.field) + ") hold \"" +
                       printable(text) + "\", not digits: read as " + number_text(value));
  }
  // Independent of the fault above, so one field can give both warnings; exactly 60 already warns.
  if (number.at_least > 0.0 && value >= number.at_least) {
    warnings.push_back(std::string(number.name) + " " + number_text(value) + " are 60 or more");
  }
}

void check_letter(std::string_view line, PointLineField field, char positive, char negative,
                  std::vector<std::string>& warnings) {
  const std::string_view letter = cut_field(line, field);
  if (letter.empty()) return;
  const char c = letter[0];
  // ASCII lower case lies 32 above upper case: 'n' (110) becomes 'N' (78), so either case is
  // accepted.
  const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  if (upper == positive || upper == negative) return;
  warnings.push_back(columns_of(field) + " holds \"" + printable(letter) +
                     "\" where the hemisphere letter " + positive + " or " + negative +
                     " belongs: read as " + negative);
}

}  // namespace

void geographic_line_warnings(std::string_view line, const GeographicPoint& point,
                              std::vector<std::string>& warnings) {
  if (line.size() < kLastPointLineColumn) {
    warnings.push_back("the line ends at column " + std::to_string(line.size()) +
                       ": the fields after it are empty (numbers 0, hemisphere S or W)");
  }
  for (std::size_t column : kSeparatorColumns) {
    // Columns count from 1, so column c is line[c - 1]; the length test has to come first to keep
    // the index within the line.
    if (column > line.size() || line[column - 1] == ' ') continue;
    warnings.push_back("column " + std::to_string(column) + " holds \"" +
                       printable(line.substr(column - 1, 1)) +
                       "\" where a blank separates the fields: the columns may be shifted");
  }
  for (const NumberField& number : kNumberFields) check_number_field(line, number, warnings);
  check_letter(line, kLatitudeLetterField, 'N', 'S', warnings);
  check_letter(line, kLongitudeLetterField, 'E', 'W', warnings);
  // Catches what the field checks let through: 90 degrees 30 minutes has no field out of range,
  // yet makes 90.5. Exactly 90 passes, with either sign.
  if (std::fabs(point.latitude) > 90.0) {
    warnings.push_back("latitude " + number_text(point.latitude) + " is beyond 90 degrees");
  }
  if (std::fabs(point.longitude) > 180.0) {
    warnings.push_back("longitude " + number_text(point.longitude) + " is beyond 180 degrees");
  }
}

void geographic_line_warnings(std::string_view line, std::vector<std::string>& warnings) {
  std::optional<GeographicPoint> point;
  try {
    point = convert_point_line(line);
  } catch (const RuntimeError&) {
    // A line whose conversion raises an error gets no warnings from here, not even about its
    // columns.
    return;
  }
  if (point) geographic_line_warnings(line, *point, warnings);
}

}  // namespace mapdb
