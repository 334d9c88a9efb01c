/*
 * Reads one planar line as three plain numbers and joins them with commas, or gives the reason why
 * it cannot. The line is split twice: first without the comma as a separator, to recognise decimal
 * commas, then with it, for the real reading. The first pass has to come first, because the second
 * would break such numbers apart and report a wrong count.
 */
#include "points/loose_planar_line.h"

#include <vector>

#include "points/message_text.h"

namespace mapdb {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Separators in a row count as one, and those at the ends give no field: "1,,2" gives two fields.
// The fields are views into the line and must not outlive it.
std::vector<std::string_view> split(std::string_view line, std::string_view separators) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    if (separators.find(line[i]) != std::string_view::npos) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && separators.find(line[end]) == std::string_view::npos) ++end;
    fields.push_back(line.substr(i, end - i));
    i = end;
  }
  return fields;
}

// A number as the item reads take it whole: sign, digits with at most one decimal point, an
// exponent with E or D, a type suffix ! or #.
bool is_plain_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A sign or a point alone is no number, while "5." and ".5" are.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    // An exponent letter needs a digit after it: "1E" and "1E+" are refused.
    if (i == start) return false;
  }
  if (i < s.size() && (s[i] == '!' || s[i] == '#')) ++i;
  return i == s.size();
}

// Digits, one comma, digits: a decimal comma, perhaps.
bool is_decimal_comma_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t comma = s.find(',', i);
  // Something must stand on both sides of the comma; the loop below then refuses a second comma,
  // so "1,5" passes and "1,2,3" does not.
  if (comma == std::string_view::npos || comma == i || comma + 1 == s.size()) return false;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (k != comma && !is_digit(s[k])) return false;
  }
  return true;
}

}  // namespace

LoosePlanarReading read_loose_planar_line(std::string_view line) {
  LoosePlanarReading out;
  // Three numbers when the commas are decimal commas, with blanks, TABs or semicolons
  // between them.
  const std::vector<std::string_view> wide = split(line, " \t;");
  // "7 1234,5 2345,6" has three fields here but would count as five numbers below.
  if (wide.size() == 3) {
    std::string_view comma_number;
    bool all = true;
    for (std::string_view field : wide) {
      if (is_decimal_comma_number(field)) {
        if (comma_number.empty()) comma_number = field;
      } else if (!is_plain_number(field)) {
        all = false;
      }
    }
    if (all && !comma_number.empty()) {
      std::string written(comma_number);
      written[written.find(',')] = '.';
      out.reason = quoted(comma_number) +
                   " looks like a decimal comma: the comma separates numbers here, write " +
                   written;
      return out;
    }
  }
  const std::vector<std::string_view> fields = split(line, " \t,");
  for (std::string_view field : fields) {
    if (!is_plain_number(field)) {
      out.reason = "the line holds " + quoted(field) +
                   ", which is no number: it is read as 0; delete a heading line";
      return out;
    }
  }
  // A line without any field passes: it is read, with an empty fixed text.
  if (!fields.empty() && fields.size() != 3) {
    out.reason = "the line holds " + std::to_string(fields.size()) +
                 " numbers: a point is three, identifier, X and Y" +
                 (fields.size() > 3 ? ": the 4th starts the next point"
                                    : ": the next line's numbers complete it");
    return out;
  }
  out.read = true;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) out.fixed += ',';
    out.fixed += fields[k];
  }
  return out;
}

}  // namespace mapdb
