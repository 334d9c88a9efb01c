/*
 * Reads a loosely typed geographic point line and writes it anew in the fixed columns, or gives
 * the reason why it cannot. The text is cut into tokens, these are sorted into an identifier and
 * two angles, and the fixed line built from them is checked against its converted value before
 * notes on rounding and slips are added. A line with leading blanks may be read twice, and
 * choose_reading settles which reading counts. A Failure thrown while a text is read becomes a
 * reason in the result.
 */
#include "points/loose_point_line.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "geo/point_line.h"
#include "points/loose_angles.h"
#include "points/loose_slips.h"
#include "points/loose_tokens.h"
#include "points/message_text.h"
#include "points/quoted_cells.h"

namespace mapdb {
namespace {

using namespace loose;

constexpr double kPi = 3.14159265358979323846;

std::string_view after_leading_gap(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  return line.substr(start);
}

// What the fixed line changes: each rounded angle, in metres on the ground.
std::string rounding_text(const Reading& r, std::string_view text) {
  std::string out;
  const double latitude_radians =
      static_cast<double>(r.latitude.total_ms) / static_cast<double>(kDegreeMs) * kPi / 180.0;
  for (const Angle* angle : {&r.latitude, &r.longitude}) {
    if (!angle->rounded) continue;
    // A second of longitude shrinks with the cosine of the latitude: at 60 degrees it covers half
    // of what a second of latitude does. The hemisphere does not matter, as the cosine is the same
    // for N and S.
    const double scale = angle->latitude ? 1.0 : std::cos(latitude_radians);
    const Token& last = *angle->numbers.back();
    const bool seconds = angle->units[angle->numbers.size() - 1] == Unit::Seconds;
    if (!out.empty()) out += ", ";
    const Token& first = *angle->numbers.front();
    out += std::string(angle->name) + (seconds ? " seconds " : " ") +
           quoted(seconds ? last.text(text) : text.substr(first.begin, last.end - first.begin)) +
           " rounded to " + angle->rounded_text + " (" +
           metres_text(angle->moved_seconds * kMetresPerSecondOfLatitude * scale) + ")";
  }
  return out;
}

// Decimal degrees or minutes are meant as the nearest 8-byte real; where no rounding was
// needed the builder's sum of degrees, minutes and seconds must come to that very value.
void check_decimal_angles(const Reading& r, std::string_view text, std::string_view fixed) {
  const std::optional<GeographicPoint> stored = convert_point_line(fixed);
  for (const Angle* angle : {&r.latitude, &r.longitude}) {
    const Token& last = *angle->numbers.back();
    const Unit unit = angle->units[angle->numbers.size() - 1];
    if (angle->rounded || unit == Unit::Seconds || last.fraction.empty()) continue;
    const bool negative = angle->hemisphere == 'S' || angle->hemisphere == 'W';
    const double meant =
        static_cast<double>(angle->total_ms) / static_cast<double>(kDegreeMs) * (negative ? -1 : 1);
    const double got = angle->latitude ? stored->latitude : stored->longitude;
    // The comparison is exact, with no tolerance: 52.5 degrees are 189000000 ms, which divided by
    // 3600000 give 52.5, and the value converted from the fixed line has to equal that.
    if (got != meant) {
      const Token& first = *angle->numbers.front();
      fail_field(std::string("the ") + angle->name + " " +
                 quoted(text.substr(first.begin, last.end - first.begin)) + " in decimal " +
                 (unit == Unit::Degrees ? "degrees" : "minutes") +
                 " would be stored a last digit off from degrees, minutes and seconds: write "
                 "it in them");
    }
  }
}

// Reads `text`, the line from its first character after leading blanks and TABs.
LooseReading read_text(std::string_view text, const LooseOptions& options) {
  LooseReading out;
  if (text.empty() || !is_digit(text[0])) {
    out.reason = text.empty() ? "the line is empty"
                              : "the line does not start with an identifier: geomapdb drops it";
    return out;
  }
  try {
    const Tokens tokens = tokenize(text);
    // The angles hold pointers into r and tokens, so both must stay in place until the last use
    // below.
    Reading r;
    read_tokens(tokens, text, r, options.drop_extra_columns);
    char identifier[8];
    std::snprintf(identifier, sizeof identifier, "%05llu",
                  static_cast<unsigned long long>(r.identifier_value));
    // Five digits, 13 characters of latitude and 14 of longitude make 32 columns, with the
    // hemisphere letters in columns 18 and 32: "0001252 30 00.000N013 24 00.000E" for identifier
    // 12.
    out.fixed = identifier + angle_text(r.latitude) + angle_text(r.longitude);
    check_decimal_angles(r, text, out.fixed);
    out.rounding = rounding_text(r, text);
    if (r.trailing != kNone) {
      if (!out.rounding.empty()) out.rounding += ", ";
      out.rounding +=
          "the columns after the longitude " + quoted(text.substr(r.trailing)) + " dropped";
    }
    out.slip = find_slip(text, r, out.fixed);
    // Replaces whatever find_slip gave, so it has to come after that call.
    if (text.find(';') != std::string_view::npos) {
      out.slip = std::string("the fields are separated by semicolons") +
                 (text.find(',') != std::string_view::npos ? ", with decimal commas" : "") +
                 ": geomapdb reads the fixed columns, and a comma ends its point line: write " +
                 quoted(out.fixed);
    }
    // Set last: a failure in a later check can leave fixed filled, so read alone tells whether the
    // result counts.
    out.read = true;
  } catch (const Failure& failure) {
    out.reason = failure.reason;
    out.telling = failure.telling;
  }
  return out;
}

// A line that starts with blanks and a run of digits that reaches on into column 6 may
// hold an identifier right-aligned in columns 1-5 with the degrees after it, as fixed-width
// exports write it: the line with its blanks read as zeros.
std::optional<std::string> zero_padded(std::string_view line) {
  std::size_t blanks = 0;
  while (blanks < line.size() && line[blanks] == ' ') ++blanks;
  // Five or more blanks would leave no identifier digit in columns 1-5.
  if (blanks == 0 || blanks > 4) return std::nullopt;
  std::size_t end = blanks;
  while (end < line.size() && is_digit(line[end])) ++end;
  // "   1252" has digits up to column 7 and becomes "0001252", identifier 12 and 52 degrees,
  // whereas in "   12 52" the run stops at column 5 and no second reading is needed.
  if (end == blanks || end <= 5) return std::nullopt;
  // One zero for each blank keeps the length, so the characters after them stay in their columns.
  return std::string(blanks, '0') + std::string(line.substr(blanks));
}

std::string identifier_text(std::string_view line) {
  const std::string_view digits = after_leading_gap(line.substr(0, 5));
  return quoted(digits);
}

// Both readings of a line with leading blanks: the builder's (blanks dropped) and the
// columns' (blanks as zeros of the identifier).
LooseReading choose_reading(std::string_view line, LooseReading dropped, const std::string& padded,
                            const LooseOptions& options) {
  LooseReading columns = read_text(padded, options);
  if (!columns.read || (dropped.read && dropped.fixed == columns.fixed)) return dropped;
  const std::size_t blanks = line.find_first_not_of(' ');
  // The padded text wins if it alone can be read or if it reads without a slip. If it has a slip
  // and the other reading differs, such as identifier 1252 against 12, neither is taken and the
  // reason names both.
  if (dropped.read && !columns.slip.empty()) {
    // Two readings, and the columns do not settle it.
    LooseReading out;
    const std::size_t run = line.find_first_not_of("0123456789", blanks);
    out.reason = "the identifier and the latitude degrees run together in " +
                 quoted(line.substr(0, run)) + ": identifier " + dropped.fixed.substr(0, 5) +
                 " or " + columns.fixed.substr(0, 5) +
                 "? write the identifier in columns 1-5 and the degrees in columns 6-7";
    out.telling = true;
    return out;
  }
  columns.slip = "the identifier " + identifier_text(line) + " stands right-aligned after " +
                 count_text(blanks, "blank", "blanks") + ", which geomapdb drops: write \"" +
                 columns.fixed.substr(0, 5) + "\" (columns 1-5)";
  return columns;
}
}  // namespace

LooseReading read_loose_point_line(std::string_view line, const LooseOptions& options) {
  std::optional<std::string> unquoted = unquote_cells(line);
  if (unquoted) line = *unquoted;
  LooseReading plain = read_text(after_leading_gap(line), options);
  if (const std::optional<std::string> padded = zero_padded(line)) {
    return choose_reading(line, std::move(plain), *padded, options);
  }
  return plain;
}

// Counts tokens without sorting them into angles. The identifier counts as a number, and digits
// run together such as "0001252" count as one. Quotes are not removed here, so a line that starts
// with one ends at the digit test.
LooseShape loose_point_shape(std::string_view line) {
  LooseShape shape;
  const std::string_view text = after_leading_gap(line);
  if (text.empty() || !is_digit(text[0])) return shape;
  try {
    const Tokens tokens = tokenize(text);
    if (tokens.stop != kNone) return shape;
    for (const Token& t : tokens.tokens) {
      if (t.letter) {
        ++shape.letters;
      } else {
        ++shape.numbers;
        if (t.unit != Unit::None) ++shape.marks;
      }
    }
  } catch (const Failure&) {
    return LooseShape{};
  }
  // Reached only when the tokens cover the text to its end; the returns above leave split unset.
  shape.split = true;
  return shape;
}

}  // namespace mapdb
