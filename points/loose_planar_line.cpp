/*
 * Turns a typed planar line into its identifier, X and Y joined by commas, or into a reason why it
 * cannot. Quotes come off first; a line with semicolons is then split on its own terms, and other
 * lines are checked for decimal commas before blanks and commas split them. The fields stay text
 * throughout, so digits and exponents reach the result as typed. A fault ends the reading, except
 * for extra columns the caller lets go.
 */
#include "points/loose_planar_line.h"

#include <optional>
#include <vector>

#include "points/message_text.h"
#include "points/quoted_cells.h"

namespace mapdb {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Runs of separators count as one and those at either end vanish, so no field is empty: "1,,2"
// gives two fields, and an empty column shifts the ones after it.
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
  // Tested before the exponent, so that "E5" and a lone "." are refused while "5." and ".5" pass.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    // An exponent letter needs a digit after it: "1.5D+3#" passes, "1.5D+" does not.
    if (i == start) return false;
  }
  if (i < s.size() && (s[i] == '!' || s[i] == '#')) ++i;
  return i == s.size();
}

// Digits, one comma, digits: a decimal comma, perhaps.
bool is_decimal_comma_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // A second comma fails the digit test below, so "1,2,3" is not taken for a decimal comma number.
  const std::size_t comma = s.find(',', i);
  if (comma == std::string_view::npos || comma == i || comma + 1 == s.size()) return false;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (k != comma && !is_digit(s[k])) return false;
  }
  return true;
}

std::string with_point(std::string_view number) {
  std::string written(number);
  if (const std::size_t comma = written.find(','); comma != std::string::npos) written[comma] = '.';
  return written;
}

std::string joined(const std::vector<std::string>& fields, std::size_t count) {
  std::string out;
  for (std::size_t k = 0; k < count && k < fields.size(); ++k) {
    if (k > 0) out += ',';
    out += fields[k];
  }
  return out;
}

// A line separated by semicolons: its numbers, decimal commas made points, where every
// number agrees (decimal commas, or decimal points, never both).
std::optional<std::vector<std::string>> semicolon_fields(std::string_view line,
                                                         LoosePlanarReading& out) {
  // No value means no semicolon, and the caller then splits at commas. An empty list can come with
  // a reason, which the caller must test first.
  if (line.find(';') == std::string_view::npos) return std::nullopt;
  std::vector<std::string> numbers;
  bool commas = false;
  bool points = false;
  // The comma is no separator here, so "12;3,5;4,5" yields 12, 3.5 and 4.5.
  for (std::string_view field : split(line, " \t;")) {
    if (is_decimal_comma_number(field)) {
      commas = true;
      numbers.push_back(with_point(field));
    } else {
      points = points || field.find('.') != std::string_view::npos;
      numbers.emplace_back(field);
    }
  }
  if (commas && points) {
    out.reason = "the line has decimal commas and decimal points both: which is meant?";
    return std::vector<std::string>{};
  }
  return numbers;
}

// Numbers joined by a comma without blanks, as a decimal comma splits one number in two.
std::string comma_hint(std::string_view line, std::size_t fields) {
  // Fields in threes could be whole points. "1,100,5,200,5" splits into five and gets the hint.
  if (fields % 3 == 0 || line.find_first_of(" \t;.") != std::string_view::npos) return {};
  for (std::size_t i = 1; i + 1 < line.size(); ++i) {
    if (line[i] == ',' && is_digit(line[i - 1]) && is_digit(line[i + 1])) {
      return "; or does a decimal comma split a number in two? then save the file with "
             "decimal points";
    }
  }
  return {};
}

// The reason for a line that is not three plain numbers. Columns after Y are trailing only
// where no decimal comma can have split a number in two.
std::string fault_of(std::string_view line, const std::vector<std::string>& fields) {
  const std::string hint = comma_hint(line, fields.size());
  std::size_t numbers = 0;
  std::string word;
  for (const std::string& field : fields) {
    if (is_plain_number(field)) {
      ++numbers;
    } else if (word.empty()) {
      word = field;
    }
  }
  if (numbers == 0) {
    return "a heading line (no numbers): xymapdb reads its words as the number 0: delete it";
  }
  // Six plain numbers may be two points, so they are not called trailing; six with a word among
  // the last three are. A hint rules it out as well: cutting "1,100,5,200,5" after three fields
  // would leave 5 as Y.
  if (fields.size() > 3 && hint.empty() && is_plain_number(fields[0]) &&
      is_plain_number(fields[1]) && is_plain_number(fields[2]) &&
      (!word.empty() || fields.size() % 3 != 0)) {
    std::string rest;
    for (std::size_t k = 3; k < fields.size(); ++k) rest += (k > 3 ? "," : "") + fields[k];
    return "the line goes on after Y with " + quoted(rest) +
           ": a trailing column (an elevation, a code?), which xymapdb reads as the next "
           "point's numbers: delete it, or let --fix --drop-extra-columns drop it";
  }
  if (!word.empty()) {
    return "the line holds " + quoted(word) + ", which is no number: xymapdb reads it as 0";
  }
  return "the line holds " + std::to_string(fields.size()) +
         " numbers: a point is three, identifier, X and Y" +
         (fields.size() > 3 ? ": the 4th starts the next point"
                            : ": the next line's numbers complete it") +
         hint;
}

}  // namespace

LoosePlanarReading read_loose_planar_line(std::string_view typed, bool drop_extra_columns) {
  LoosePlanarReading out;
  // line may be a view into unquoted, which has to live as long as line is used.
  const std::optional<std::string> unquoted = unquote_cells(typed);
  const std::string_view line = unquoted ? std::string_view(*unquoted) : typed;
  const std::optional<std::vector<std::string>> semicolons = semicolon_fields(line, out);
  if (!out.reason.empty()) return out;
  // Three numbers when the commas are decimal commas, with blanks or TABs between them.
  const std::vector<std::string_view> wide = split(line, " \t");
  // "7 2,5 3,5" would otherwise fall into five numbers at its commas. In "7, 2, 3" the fields end
  // with their comma, so they pass this test and are split as usual.
  if (!semicolons && wide.size() == 3 && line.find('.') == std::string_view::npos) {
    for (std::string_view field : wide) {
      if (!is_decimal_comma_number(field)) continue;
      out.reason = quoted(field) +
                   " looks like a decimal comma: the comma separates numbers here, write " +
                   with_point(field);
      return out;
    }
  }
  std::vector<std::string> fields;
  if (semicolons) {
    fields = *semicolons;
  } else {
    for (std::string_view field : split(line, " \t,")) fields.emplace_back(field);
  }
  const bool three = fields.size() >= 3 && is_plain_number(fields[0]) &&
                     is_plain_number(fields[1]) && is_plain_number(fields[2]);
  const std::string fault = fields.size() == 3 && three ? "" : fault_of(line, fields);
  // The word "trailing" in fault_of's text is what marks columns that may be dropped, so rewording
  // that message changes what is accepted here. With the option set, "1 2 3 4" passes and joined
  // keeps 1,2,3.
  if (!fault.empty() && !(drop_extra_columns && three && fault.find("trailing") != fault.npos)) {
    // An empty line has no fields and so gets no reason: it goes on and counts as read, with fixed
    // empty.
    out.reason = fields.empty() ? "" : fault;
    if (!out.reason.empty()) return out;
  }
  out.read = true;
  out.fixed = joined(fields, 3);
  if (fields.size() > 3) out.note = "the columns after Y dropped";
  if (semicolons || unquoted) {
    out.slip = std::string(unquoted ? "the numbers stand in double quotes"
                                    : "the fields are separated by semicolons") +
               ", which xymapdb reads as part of a number: write " + quoted(out.fixed);
  }
  return out;
}

}  // namespace mapdb
