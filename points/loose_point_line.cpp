/*
 * Reads a geographic point line typed freely and rewrites it in the fixed columns. The text is cut
 * into numbers, with their marks, and hemisphere letters; these are shared out between identifier,
 * latitude and longitude; each angle becomes a whole count of milliseconds of arc, from which its
 * columns are written. The typed text is then compared with the fixed line to name the first
 * difference. Faults travel as a thrown Failure, which the two public functions catch. Angles
 * point to tokens instead of copying them, so the token list must outlive the reading.
 */
#include "points/loose_point_line.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "geo/point_line.h"
#include "points/message_text.h"

namespace mapdb {
namespace {

// The order carries meaning: settle_angle compares units by size and adds 1 to reach the next
// finer one, so an unmarked first number, coming after None, becomes degrees.
enum class Unit { None, Degrees, Minutes, Seconds };

constexpr std::size_t kNone = std::string_view::npos;
// Angles are kept as integers in milliseconds of arc, which makes three decimals of a second
// exact. One degree is 3,600,000.
constexpr std::uint64_t kMilli = 1000;
constexpr std::uint64_t kMinuteMs = 60 * kMilli;
constexpr std::uint64_t kDegreeMs = 60 * kMinuteMs;

// A number or a hemisphere letter of the line, with where it stands (byte offsets).
struct Token {
  bool letter = false;
  char hemisphere = 0;  // N, S, E or W, upper case
  std::size_t begin = 0;
  std::size_t end = 0;  // after the number, before its mark
  bool negative = false;
  bool has_sign = false;
  // Kept as text, because the number of digits typed, leading zeros included, matters when the
  // line is compared with the fixed columns.
  std::string whole;     // the digits before the decimal point
  std::string fraction;  // the digits after it
  bool point = false;
  Unit unit = Unit::None;  // from the mark right after it
  // Without a mark both stay kNone, which is no offset in a line, so the search for a mark in
  // gap_slip never matches.
  std::size_t mark_begin = kNone;
  std::size_t mark_end = kNone;
  std::string_view text(std::string_view line) const { return line.substr(begin, end - begin); }
};

// Thrown to leave the reading from any depth.
struct Failure {
  std::string reason;
  bool telling = false;  // the line splits into its fields, and one of them is at fault
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Gives the letter in upper case, or 0 when the character is none of the four.
char hemisphere_of(char c) {
  switch (c) {
    case 'N':
    case 'n':
      return 'N';
    case 'S':
    case 's':
      return 'S';
    case 'E':
    case 'e':
      return 'E';
    case 'W':
    case 'w':
      return 'W';
    default:
      return 0;
  }
}

// A letter that stands alone: no ASCII letter follows it.
bool stands_alone(std::string_view line, std::size_t i) {
  return i + 1 >= line.size() || !is_ascii_letter(line[i + 1]);
}

// The mark at line[i], its unit and length; a letter mark (d, m, s) only where no word goes
// on after it, a hemisphere letter apart.
std::pair<Unit, std::size_t> mark_at(std::string_view line, std::size_t i) {
  const std::string_view rest = line.substr(i);
  auto starts = [&](std::string_view s) { return rest.substr(0, s.size()) == s; };
  if (starts("\xC2\xB0") || starts("\xC2\xBA")) return {Unit::Degrees, 2};
  if (starts("\xE2\x80\xB2")) return {Unit::Minutes, 3};
  if (starts("\xE2\x80\xB3")) return {Unit::Seconds, 3};
  // Tested before the single apostrophe, which would otherwise turn the first half of this mark
  // into minutes and leave the second half over.
  if (starts("''")) return {Unit::Seconds, 2};
  if (starts("'")) return {Unit::Minutes, 1};
  if (starts("\"")) return {Unit::Seconds, 1};
  // Taken as unsigned, since plain char may be signed and a byte such as 0xB0 would then compare
  // as negative.
  const auto c = static_cast<unsigned char>(rest.empty() ? 0 : rest[0]);
  if (c == 0xB0 || c == 0xBA) return {Unit::Degrees, 1};  // the marks in a one-byte code page
  // In "5dN" the d is a mark, because the N after it stands alone; in "5deg" it begins a word and
  // is none. A lower-case s right after a number is thus a second mark, while an upper-case S, or
  // an s after a blank, is the hemisphere letter.
  if (c == 'd' || c == 'm' || c == 's') {
    const bool word =
        i + 1 < line.size() && is_ascii_letter(line[i + 1]) &&
        !(hemisphere_of(line[i + 1]) != 0 && line[i + 1] != 's' && stands_alone(line, i + 1));
    if (!word) return {c == 'd' ? Unit::Degrees : c == 'm' ? Unit::Minutes : Unit::Seconds, 1};
  }
  return {Unit::None, 0};
}

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == ',';
}

[[noreturn]] void fail(std::string reason) {
  throw Failure{std::move(reason), false};
}

// A fault of one field, in a line read into its fields.
[[noreturn]] void fail_field(std::string reason) {
  throw Failure{std::move(reason), true};
}

// Walks the line once, by byte offset, and throws a Failure at the first thing that is neither
// separator, number nor hemisphere letter. It judges no meaning: the order and the count of the
// tokens are left to read_tokens.
std::vector<Token> tokenize(std::string_view line) {
  std::vector<Token> tokens;
  // Commas between digits are decimal commas where no decimal point is used and blanks or TABs
  // separate the fields; otherwise they separate the fields, as in a CSV file.
  const bool decimal_commas = line.find('.') == std::string_view::npos &&
                              line.find_first_of(" \t") != std::string_view::npos;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // In "1 40 26 46,3N" the message quotes "46,3" and proposes "46.3". One decimal point anywhere
    // in the line, or no blank or TAB in it, turns this test off, and the commas then separate.
    if (c == ',' && decimal_commas && i > 0 && i + 1 < line.size() && is_digit(line[i - 1]) &&
        is_digit(line[i + 1])) {
      // Digits on both sides: a decimal comma, as many a spreadsheet writes seconds.
      std::size_t from = i;
      while (from > 0 && is_digit(line[from - 1])) --from;
      std::size_t to = i + 1;
      while (to < line.size() && is_digit(line[to])) ++to;
      std::string written(line.substr(from, to - from));
      written[i - from] = '.';
      throw Failure{quoted(line.substr(from, to - from)) +
                        " looks like a decimal comma: a comma ends the point line, write " +
                        written,
                    true};
    }
    if (is_separator(c)) {
      ++i;
      continue;
    }
    // A sign belongs to a number only when a digit or a point follows at once; any other sign
    // falls through to the fault at the end of the loop.
    const bool signed_number = (c == '-' || c == '+') && i + 1 < line.size() &&
                               (is_digit(line[i + 1]) || line[i + 1] == '.');
    if (is_digit(c) || signed_number ||
        (c == '.' && i + 1 < line.size() && is_digit(line[i + 1]))) {
      Token t;
      t.begin = i;
      if (signed_number) {
        t.has_sign = true;
        t.negative = c == '-';
        ++i;
      }
      while (i < line.size() && is_digit(line[i])) t.whole += line[i++];
      if (i < line.size() && line[i] == '.') {
        t.point = true;
        ++i;
        while (i < line.size() && is_digit(line[i])) t.fraction += line[i++];
      }
      // Reached by a sign before a lone point: "-." passes the test above without holding a digit.
      if (t.whole.empty() && t.fraction.empty()) {
        fail("column " + std::to_string(column_of(line, t.begin)) + " holds " +
             quoted(line.substr(t.begin, i - t.begin)) + ", which is no number");
      }
      t.end = i;
      if (i < line.size()) {
        // A mark counts only directly after its number. The token's end stays before the mark, so
        // the text quoted in messages is the bare number, while the walk goes on behind the mark.
        const auto [unit, length] = mark_at(line, i);
        if (unit != Unit::None) {
          t.unit = unit;
          t.mark_begin = i;
          t.mark_end = i + length;
          i += length;
        }
      }
      tokens.push_back(t);
      continue;
    }
    if (const char h = hemisphere_of(c); h != 0 && stands_alone(line, i)) {
      Token t;
      t.letter = true;
      t.hemisphere = h;
      t.begin = i;
      t.end = i + 1;
      tokens.push_back(t);
      ++i;
      continue;
    }
    // Takes in the UTF-8 continuation bytes, whose top two bits are 10, so that the message does
    // not quote half a character.
    std::size_t end = i + 1;
    while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
    fail("column " + std::to_string(column_of(line, i)) + " holds " +
         quoted(line.substr(i, end - i)) +
         ", which is neither a number, a degree, minute or second mark nor a hemisphere letter");
  }
  return tokens;
}

// One angle as typed: its numbers, its hemisphere letter (if any) and what they mean.
struct Angle {
  // These point into the token list or to the split_degrees of the same Reading; the angle owns
  // none of them.
  std::vector<const Token*> numbers;
  const Token* letter = nullptr;
  bool leading_letter = false;  // the letter stands before the numbers
  bool latitude = true;
  const char* name = "latitude";
  std::uint64_t total_ms = 0;  // the angle in milliseconds of arc
  char hemisphere = 0;
  // Stays empty when nothing was rounded, and read_loose_point_line takes that as the sign to
  // report no rounding.
  std::string rounded;         // the seconds as written, when rounded
  double moved_seconds = 0.0;  // what the rounding changed
  std::array<Unit, 3> units{};
};

// Checks neither for digits nor for overflow. The callers pass digits only, and long runs are
// either refused beforehand or their result is dropped.
std::uint64_t to_integer(const std::string& digits) {
  std::uint64_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

std::uint64_t power_of_ten(std::size_t n) {
  std::uint64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Trailing zeros change no value, so "40.00" counts as having no decimals and may be followed by
// minutes, whereas "40.5" may not.
std::string trimmed_fraction(const Token& t) {
  std::string f = t.fraction;
  while (!f.empty() && f.back() == '0') f.pop_back();
  return f;
}

const char* unit_name(Unit unit) {
  switch (unit) {
    case Unit::Degrees:
      return "degrees";
    case Unit::Minutes:
      return "minutes";
    default:
      return "seconds";
  }
}

// Needs the numbers, the letter, the name and the latitude flag set, and fills in the units, the
// hemisphere, the total and any rounding. It works in that order because the value of a number
// depends on its unit. A fault leaves by a Failure, with the angle partly filled.
void settle_angle(Angle& angle, std::string_view line) {
  const std::string name = angle.name;
  if (angle.numbers.empty()) fail_field("the " + name + " has no number");
  if (angle.numbers.size() > 3) {
    fail_field("the " + name + " has " + std::to_string(angle.numbers.size()) +
               " numbers: degrees, minutes and seconds are three");
  }
  // The units: from the marks, else from the order.
  Unit previous = Unit::None;
  for (std::size_t k = 0; k < angle.numbers.size(); ++k) {
    const Token& t = *angle.numbers[k];
    Unit unit = t.unit;
    // A number without a mark takes the unit after the previous one. After seconds this gives 4,
    // beyond the last unit, which the next test refuses.
    if (unit == Unit::None) unit = static_cast<Unit>(static_cast<int>(previous) + 1);
    // Units must rise strictly, but one may be left out: degrees followed by a number marked as
    // seconds pass, while two numbers marked as minutes do not.
    if (unit <= previous || unit > Unit::Seconds || (k == 0 && unit != Unit::Degrees)) {
      fail_field("the marks of the " + name + " " +
                 quoted(line.substr(angle.numbers[0]->begin, t.end - angle.numbers[0]->begin)) +
                 " are not degrees, minutes and seconds in this order");
    }
    angle.units[k] = unit;
    previous = unit;
    if (k > 0 && t.has_sign) fail("the " + name + " " + unit_name(unit) + " carry a sign");
    if (k + 1 < angle.numbers.size() && !trimmed_fraction(t).empty()) {
      fail_field("the " + name + " " + unit_name(unit) + " " + quoted(t.text(line)) +
                 " have decimals, but more follows them");
    }
  }
  const Token& first = *angle.numbers[0];
  // The hemisphere: a letter, or the sign of the degrees.
  if (angle.letter != nullptr) {
    // Only the minus sign clashes with a letter; a plus sign beside one is let through and the
    // letter decides.
    if (first.negative) {
      fail_field("the " + name + " has both a minus sign and the hemisphere letter " +
                 std::string(1, angle.letter->hemisphere));
    }
    angle.hemisphere = angle.letter->hemisphere;
  } else if (first.negative) {
    angle.hemisphere = angle.latitude ? 'S' : 'W';
  } else if (angle.numbers.size() == 1 && first.has_sign) {
    // A plus sign stands for N or E only when the angle is a single number. "+40 26 46" without a
    // letter goes on to the fault below, while a minus sign is enough for any count of numbers.
    angle.hemisphere = angle.latitude ? 'N' : 'E';
  } else if (angle.numbers.size() == 1 && first.point) {
    // Decimal degrees without a letter: the sign tells, as in every GIS file.
    angle.hemisphere = angle.latitude ? 'N' : 'E';
  } else {
    fail_field(std::string("no hemisphere letter for the ") + name + ": write " +
               (angle.latitude ? "N or S in column 18" : "E or W in column 32"));
  }
  // The value, exactly, in milliseconds of arc.
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < angle.numbers.size(); ++k) {
    const Token& t = *angle.numbers[k];
    const Unit unit = angle.units[k];
    // Counted after leading zeros are dropped, so minutes of "007" pass. The limit also keeps the
    // products below far inside 64 bits. Latitude degrees may have three digits here as well; the
    // test of the total catches them.
    const std::size_t most_digits = unit == Unit::Degrees ? 3 : 2;
    std::string whole = t.whole;
    while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
    if (whole.size() > most_digits) {
      fail_field("the " + name + " " + unit_name(unit) + " " + quoted(t.text(line)) +
                 " are too large");
    }
    const std::uint64_t value = to_integer(whole);
    // Degrees are left out because their limit holds for the angle as a whole and is tested after
    // the loop.
    if (unit != Unit::Degrees && value >= 60) {
      fail_field("the " + name + " " + unit_name(unit) + " " + quoted(t.text(line)) +
                 " are 60 or more");
    }
    const std::uint64_t scale = unit == Unit::Degrees   ? kDegreeMs
                                : unit == Unit::Minutes ? kMinuteMs
                                                        : kMilli;
    total += value * scale;
    const std::string fraction = trimmed_fraction(t);
    if (fraction.empty()) continue;
    if (unit == Unit::Seconds) {
      std::string kept = fraction.substr(0, 3);
      // Padded so that the digits count milliseconds: ".5" becomes "500", which is 500 ms and not
      // 5.
      kept.resize(3, '0');
      std::uint64_t ms = to_integer(kept);
      if (fraction.size() > 3) {
        if (fraction[3] >= '5') ++ms;  // half up: the digits are exact
        const double typed = std::strtod(("0." + fraction).c_str(), nullptr);
        // Positive when the rounding raised the value: .3027 becomes 303 ms, a change of about
        // +0.0003 seconds.
        angle.moved_seconds = static_cast<double>(ms) / 1000.0 - typed;
        char rounded[16];
        // Rounding up may carry: 59.9996 gives 1000 ms, so this text reads "60.000", while the
        // total simply runs over into the next minute.
        std::snprintf(rounded, sizeof rounded, "%02llu.%03llu",
                      static_cast<unsigned long long>(value + ms / 1000),
                      static_cast<unsigned long long>(ms % 1000));
        angle.rounded = rounded;
      }
      total += ms;
      continue;
    }
    // Decimal degrees or minutes: exact only when they come to whole milliseconds.
    const std::uint64_t ten = power_of_ten(fraction.size());
    const std::uint64_t f = to_integer(fraction);
    // The length is tested first: with more digits f and ten may have wrapped round, and ten could
    // even be 0 as a divisor. No exact value is lost, because 3,600,000 holds the factor 2 seven
    // times and 5 five times, and the trimmed fraction does not end in 0. For 12.5 degrees, f is 5
    // and ten is 10, which gives 1,800,000 ms or 30 minutes.
    if (fraction.size() > 7 || (f * scale) % ten != 0) {
      fail_field("the " + name + " " + quoted(t.text(line)) + " in decimal " + unit_name(unit) +
                 " needs rounding to fit seconds with three decimals");
    }
    total += f * scale / ten;
  }
  const std::uint64_t most = (angle.latitude ? 90 : 180) * kDegreeMs;
  // Tested on the sum, so that 90 0 0 passes as a latitude and 90 0 0.001 does not.
  if (total > most) {
    fail_field("the " + name + " is beyond " + (angle.latitude ? "90" : "180") + " degrees");
  }
  angle.total_ms = total;
}

// Splits numbers between the two angles where no letter does.
std::size_t split_by_count(const std::vector<const Token*>& numbers) {
  // A degree mark on a later number opens the second angle. The search starts at 1, since number 0
  // belongs to the first angle in any case.
  for (std::size_t k = 1; k < numbers.size(); ++k) {
    if (numbers[k]->unit == Unit::Degrees) return k;
  }
  // Without such a mark an even count is halved: six numbers make three and three, two make one
  // and one. An odd count could be divided in more than one way and is refused.
  if (numbers.size() % 2 == 0 && !numbers.empty()) return numbers.size() / 2;
  fail(std::to_string(numbers.size()) + " numbers after the identifier: which are the " +
       "latitude's and which the longitude's?");
}

// Writes the angle's part of the fixed line, 13 characters for a latitude and 14 for a longitude.
// 145,606,302 ms with N gives "40 26 46.302N". Because the text comes from the total, a carry from
// rounded seconds has already reached the minutes and degrees.
std::string angle_text(const Angle& a) {
  const std::uint64_t degrees = a.total_ms / kDegreeMs;
  const std::uint64_t minutes = a.total_ms % kDegreeMs / kMinuteMs;
  const std::uint64_t ms = a.total_ms % kMinuteMs;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer,
                a.latitude ? "%02llu %02llu %02llu.%03llu%c" : "%03llu %02llu %02llu.%03llu%c",
                static_cast<unsigned long long>(degrees), static_cast<unsigned long long>(minutes),
                static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000), a.hemisphere);
  return buffer;
}

// What a line was understood to say. It is filled in place and not copied afterwards, since an
// angle may point to the split_degrees held here.
struct Reading {
  const Token* identifier = nullptr;
  std::uint64_t identifier_value = 0;
  std::size_t identifier_digits = 0;  // split off a run of digits that holds the degrees too
  Angle latitude;
  Angle longitude;
  bool swapped = false;
  Token split_degrees;  // the degrees written against the identifier, as in the columns
};

// Reads the tokens into r, which must stay where it is: the angles point into it.
void read_tokens(const std::vector<Token>& tokens, std::string_view line, Reading& r) {
  if (tokens.empty()) fail("the line is empty");
  const Token& id = tokens[0];
  const bool holds_degrees = id.whole.size() > 5;  // as the fixed columns write them
  // A mark after the first number can only belong to degrees, so it is accepted just where the
  // identifier and the degrees share one run of digits.
  if (id.letter || id.has_sign || id.point || (id.unit != Unit::None && !holds_degrees)) {
    fail("the line does not start with an identifier of up to five digits");
  }
  r.identifier = &id;
  std::vector<const Token*> rest;
  if (id.whole.size() > 5) {
    if (id.whole.size() > 7) {
      fail_field("the identifier " + quoted(id.text(line)) + " has more than five digits");
    }
    if (id.whole.size() == 6) {
      // 5 and 1, or 4 and 2: the identifier and the degrees cannot be told apart.
      fail_field("the identifier and the latitude degrees run together in " +
                 quoted(id.text(line)) +
                 ": write the identifier in columns 1-5 and the degrees "
                 "in columns 6-7");
    }
    // Seven digits are an identifier of five with two for the degrees: "0000140" is identifier
    // 00001 and 40 degrees. The made-up token gets offsets into the line, so that quoting and the
    // comparison of columns treat it like a typed one.
    Token& split_degrees = r.split_degrees;
    split_degrees.begin = id.begin + 5;
    split_degrees.end = id.end;
    split_degrees.whole = id.whole.substr(5);
    split_degrees.unit = id.unit;
    split_degrees.mark_begin = id.mark_begin;
    split_degrees.mark_end = id.mark_end;
    r.identifier_digits = 5;
    rest.push_back(&split_degrees);
  } else {
    r.identifier_digits = id.whole.size();
  }
  r.identifier_value = to_integer(id.whole.substr(0, r.identifier_digits));
  for (std::size_t k = 1; k < tokens.size(); ++k) rest.push_back(&tokens[k]);

  // Positions in rest, not in tokens: the identifier is already taken off, so 0 means the letter
  // stands directly after it.
  std::vector<std::size_t> letters;
  for (std::size_t k = 0; k < rest.size(); ++k) {
    if (rest[k]->letter) letters.push_back(k);
  }
  if (letters.size() > 2) fail("the line holds more than two hemisphere letters");
  // Until the swap below, these are just the first and the second angle as typed, whichever kind
  // they turn out to be.
  Angle* a = &r.latitude;
  Angle* b = &r.longitude;
  // An empty range is no fault here: an angle left without numbers is reported by settle_angle.
  auto numbers_between = [&](std::size_t from, std::size_t to) {
    std::vector<const Token*> out;
    for (std::size_t k = from; k < to && k < rest.size(); ++k) {
      if (rest[k]->letter) fail("two hemisphere letters stand together");
      out.push_back(rest[k]);
    }
    return out;
  };
  auto split_numbers = [&](std::vector<const Token*> all) {
    const std::size_t at = split_by_count(all);
    a->numbers.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(at));
    b->numbers.assign(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
  };
  const std::size_t last = rest.empty() ? 0 : rest.size() - 1;
  if (letters.size() == 2) {
    const std::size_t x = letters[0];
    const std::size_t y = letters[1];
    if (x != 0 && y == last) {  // each letter after its numbers
      a->numbers = numbers_between(0, x);
      b->numbers = numbers_between(x + 1, y);
      a->letter = rest[x];
      b->letter = rest[y];
    } else if (x == 0 && y != last) {  // each letter before its numbers
      a->numbers = numbers_between(1, y);
      b->numbers = numbers_between(y + 1, rest.size());
      a->letter = rest[x];
      b->letter = rest[y];
      a->leading_letter = b->leading_letter = true;
    } else if (x == 0 && y == last) {
      // With a letter at either end, as in "N 40 26 46 79 58 56 W", no letter marks the border
      // between the angles, so the numbers are divided by marks or by count.
      split_numbers(numbers_between(1, y));
      a->letter = rest[x];
      a->leading_letter = true;
      b->letter = rest[y];
    } else {
      fail("the hemisphere letters stand between the numbers: which belongs to which angle?");
    }
  } else if (letters.size() == 1) {
    // A single letter at the start belongs to the first angle and one at the end to the second. In
    // between it closes the first angle and divides the numbers. The angle left without a letter
    // must then show its hemisphere by its sign or by being one number in decimal degrees, or
    // settle_angle refuses it.
    const std::size_t x = letters[0];
    if (x == 0) {
      split_numbers(numbers_between(1, rest.size()));
      a->letter = rest[x];
      a->leading_letter = true;
    } else if (x == last) {
      split_numbers(numbers_between(0, x));
      b->letter = rest[x];
    } else {
      a->numbers = numbers_between(0, x);
      b->numbers = numbers_between(x + 1, rest.size());
      a->letter = rest[x];
    }
  } else {
    split_numbers(numbers_between(0, rest.size()));
  }
  // Which angle is which: the letters tell; without them the latitude comes first.
  auto kind = [](const Angle& angle) {
    if (angle.letter == nullptr) return 0;
    return angle.letter->hemisphere == 'N' || angle.letter->hemisphere == 'S' ? 1 : 2;
  };
  const int ka = kind(r.latitude);
  const int kb = kind(r.longitude);
  if (ka != 0 && ka == kb) {
    fail(ka == 1 ? "both angles carry a latitude letter (N or S)"
                 : "both angles carry a longitude letter (E or W)");
  }
  // One letter is enough to tell: E or W on the first angle, or N or S on the second, means the
  // longitude was typed first. The swap moves pointers only; the tokens stay where they are.
  if (ka == 2 || kb == 1) {
    std::swap(r.latitude, r.longitude);
    r.swapped = true;
  }
  // Set after the swap, which exchanges these members too. settle_angle picks the limit, the
  // default hemisphere and its wording by them, so it has to run last.
  r.latitude.latitude = true;
  r.latitude.name = "latitude";
  r.longitude.latitude = false;
  r.longitude.name = "longitude";
  settle_angle(r.latitude, line);
  settle_angle(r.longitude, line);
}

// The fields of the fixed columns, in their order.
enum class Field { Identifier, Degrees, Minutes, Seconds, Letter };

struct Slot {
  Field field;
  bool latitude;
  std::size_t begin;  // byte offset in the fixed line
  std::size_t width;
};

// Listed from left to right, as find_slip carries the end of one slot on to the next. The offsets
// no slot covers, 7, 10, 21 and 24, are the blanks of the fixed line, which is 32 bytes long.
constexpr Slot kSlots[] = {
    {Field::Identifier, true, 0, 5}, {Field::Degrees, true, 5, 2},   {Field::Minutes, true, 8, 2},
    {Field::Seconds, true, 11, 6},   {Field::Letter, true, 17, 1},   {Field::Degrees, false, 18, 3},
    {Field::Minutes, false, 22, 2},  {Field::Seconds, false, 25, 6}, {Field::Letter, false, 31, 1},
};

// Turns an offset counted from 0 into columns counted from 1: offset 5 with width 2 gives "columns
// 6-7".
std::string columns_text(std::size_t begin, std::size_t width) {
  if (width == 1) return "column " + std::to_string(begin + 1);
  return "columns " + std::to_string(begin + 1) + "-" + std::to_string(begin + width);
}

std::string field_name(const Slot& slot) {
  const std::string angle = slot.latitude ? "latitude" : "longitude";
  switch (slot.field) {
    case Field::Identifier:
      return "identifier";
    case Field::Degrees:
      return angle + " degrees";
    case Field::Minutes:
      return angle + " minutes";
    case Field::Seconds:
      return angle + " seconds";
    case Field::Letter:
      return angle + " hemisphere letter";
  }
  return {};
}

const char* mark_name(Unit unit) {
  switch (unit) {
    case Unit::Degrees:
      return "degree mark";
    case Unit::Minutes:
      return "minute mark";
    default:
      return "second mark";
  }
}

// The typed token of a slot, or nothing where the reading has none (a letter from a sign).
const Token* token_of(const Reading& r, const Slot& slot) {
  if (slot.field == Field::Identifier) return r.identifier;
  const Angle& angle = slot.latitude ? r.latitude : r.longitude;
  if (slot.field == Field::Letter) return angle.letter;
  // Degrees, Minutes and Seconds are 1 to 3 in Field, so this gives 0 to 2, the place of the
  // number within its angle.
  const std::size_t k = static_cast<std::size_t>(slot.field) - 1;
  return k < angle.numbers.size() ? angle.numbers[k] : nullptr;
}

// What stands between two fields, against what the fixed columns put there.
std::string gap_slip(std::string_view line, std::size_t from, std::size_t to, const Slot& next,
                     const Token* previous, std::string_view wanted) {
  const std::string next_name = field_name(next);
  const std::string next_start =
      "the " + next_name + " must start in " + columns_text(next.begin, 1);
  // The gap can hold separators and the previous number's mark, nothing else, since tokenize has
  // refused any other character. The first TAB, comma or mark is named at once, before blanks are
  // counted, because moving blanks about would not cure it.
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t column = column_of(line, i);
    if (line[i] == '\t') {
      return "a TAB at column " + std::to_string(column) + ": use blanks" +
             (wanted.empty() ? ": " + next_start : "");
    }
    if (line[i] == ',') {
      return "a comma at column " + std::to_string(column) +
             ": a comma ends the point line: separate the fields by blanks, in their columns";
    }
    if (previous != nullptr && i == previous->mark_begin) {
      return std::string("the ") + mark_name(previous->unit) + " " +
             quoted(line.substr(previous->mark_begin, previous->mark_end - previous->mark_begin)) +
             " at column " + std::to_string(column) +
             ": write no marks: the columns tell degrees, minutes and seconds apart";
    }
  }
  // What is left by now is blanks alone, so the length of the gap is their number.
  const std::size_t blanks = to - from;
  const std::size_t first = column_of(line, from);
  if (blanks > wanted.size()) {
    const std::string where = blanks == 1 ? "a blank at column " + std::to_string(first)
                                          : std::to_string(blanks) + " blanks at columns " +
                                                std::to_string(first) + "-" +
                                                std::to_string(first + blanks - 1);
    if (!wanted.empty()) {
      return where + ": one blank, in " + columns_text(next.begin - 1, 1) + ", stands before the " +
             next_name;
    }
    if (next.field == Field::Degrees && next.latitude) {
      return where + " after the identifier: the latitude must start in column 6";
    }
    if (next.field == Field::Letter) {
      return where + " before the hemisphere letter: write the letter in " +
             columns_text(next.begin, 1) + ", right after the seconds";
    }
    if (next.field == Field::Degrees) {
      return where + " after the hemisphere letter: the longitude must start in column 19";
    }
    return where + ": " + next_start;
  }
  // Fewer blanks than wanted means none at all, since the fixed columns put at most one blank
  // between two fields.
  return "no blank before the " + next_name + ": write one in " + columns_text(next.begin - 1, 1);
}

// What a typed number looks like against the field it fills.
std::string token_slip(const Token& t, const Slot& slot, std::string_view typed,
                       std::string_view wanted) {
  const std::string head = field_name(slot) + " " + quoted(typed);
  const std::string write =
      ": write \"" + std::string(wanted) + "\" (" + columns_text(slot.begin, slot.width) + ")";
  if (slot.field == Field::Identifier) {
    return head + " has " + count_text(typed.size(), "digit", "digits") + write;
  }
  if (slot.field != Field::Seconds) {
    return head + " have " + count_text(typed.size(), "digit", "digits") + write;
  }
  // The seconds are examined from the decimals inward: no point, too many decimals, then too few.
  // Only the first of these is told, but the text to write already puts the whole field right.
  if (!t.point) return head + " have no decimals" + write;
  if (t.fraction.size() > 3) {
    return head + " have " + count_text(t.fraction.size(), "decimal", "decimals") + write +
           ", rounded";
  }
  if (t.fraction.size() != 3) {
    return head + " have " + count_text(t.fraction.size(), "decimal", "decimals") + write;
  }
  // With three decimals in place, the digits before the point must differ: "5.250" is typed where
  // "05.250" belongs.
  return head + " have " + count_text(t.whole.size(), "digit", "digits") +
         " before the decimal point" + write;
}

// The first place where the typed line leaves the fixed columns.
std::string find_slip(std::string_view line, const Reading& r, std::string_view fixed) {
  // Differences that concern the whole line or a whole angle are told first. The walk over the
  // slots below relies on this order: it expects the latitude first and three unsigned numbers in
  // each angle, with the letter behind them.
  if (r.swapped) {
    return "the longitude stands before the latitude: write the latitude first, in columns 6-18";
  }
  for (const Angle* angle : {&r.latitude, &r.longitude}) {
    const std::string name = angle->name;
    const std::string columns = angle->latitude ? "columns 6-18" : "columns 19-32";
    const std::string whole =
        std::string(fixed.substr(angle->latitude ? 5 : 18, angle->latitude ? 13 : 14));
    // front and back are valid here, since settle_angle has refused an angle without numbers.
    const Token& first = *angle->numbers.front();
    const Token& last = *angle->numbers.back();
    const std::string typed = std::string(line.substr(first.begin, last.end - first.begin));
    if (angle->leading_letter) {
      return "the hemisphere letter \"" + std::string(1, angle->letter->hemisphere) +
             "\" stands before the " + name + ": write it after the seconds, in column " +
             (angle->latitude ? "18" : "32");
    }
    if (angle->numbers.size() < 3) {
      const char* form =
          angle->numbers.size() == 1
              ? (first.point ? " is in decimal degrees" : " has degrees only")
              : (last.point ? " is in degrees and decimal minutes" : " has no seconds");
      return name + " " + quoted(typed) + form + ": write \"" + whole + "\" (" + columns + ")";
    }
    if (first.has_sign) {
      return name + " " + quoted(typed) + " has a " + (first.negative ? "minus" : "plus") +
             " sign: write the degrees without it and the letter " +
             std::string(1, angle->hemisphere) + " in column " + (angle->latitude ? "18" : "32");
    }
  }
  std::size_t previous_end = 0;
  std::size_t previous_fixed_end = 0;
  const Token* previous = nullptr;
  for (const Slot& slot : kSlots) {
    const Token* t = token_of(r, slot);
    if (t == nullptr) continue;
    // Both gaps are measured from the end of the previous field, in the typed line and in the
    // fixed one. With "1 40 26 46.302N" the gap before the identifier agrees, and the identifier
    // itself is the first slip: "1" against "00001".
    const std::string_view wanted_gap =
        fixed.substr(previous_fixed_end, slot.begin - previous_fixed_end);
    if (line.substr(previous_end, t->begin - previous_end) != wanted_gap) {
      return gap_slip(line, previous_end, t->begin, slot, previous, wanted_gap);
    }
    const std::string_view wanted = fixed.substr(slot.begin, slot.width);
    std::string_view typed = line.substr(t->begin, t->end - t->begin);
    // The identifier's token may hold the digits of the degrees as well; these are compared in the
    // next slot.
    if (slot.field == Field::Identifier) typed = typed.substr(0, r.identifier_digits);
    // The letter is compared in upper case, so a typed "n" is no slip.
    const bool same = slot.field == Field::Letter ? t->hemisphere == wanted[0] : typed == wanted;
    if (!same) return token_slip(*t, slot, typed, wanted);
    previous = t;
    previous_end = t->begin + typed.size();
    previous_fixed_end = slot.begin + slot.width;
  }
  // Empty when no field and no gap before a field differs; blanks after the last letter are not
  // looked at.
  return {};
}

}  // namespace

// Leading blanks and TABs are dropped first, so the columns named in the messages count from the
// first character that is neither. The order inside the try block matters: the fixed line must
// exist before it can be converted back for the check of decimal degrees and compared for the
// slip.
LooseReading read_loose_point_line(std::string_view line) {
  LooseReading out;
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  const std::string_view text = line.substr(start);
  if (text.empty() || !is_digit(text[0])) {
    out.reason = text.empty() ? "the line is empty"
                              : "the line does not start with an identifier: geomapdb drops it";
    return out;
  }
  try {
    const std::vector<Token> tokens = tokenize(text);
    // Declared after the tokens it points to, and filled in place.
    Reading r;
    read_tokens(tokens, text, r);
    // Holds five digits and the closing zero byte; read_tokens lets no longer identifier through.
    char identifier[8];
    std::snprintf(identifier, sizeof identifier, "%05llu",
                  static_cast<unsigned long long>(r.identifier_value));
    out.fixed = identifier + angle_text(r.latitude) + angle_text(r.longitude);
    const double latitude_radians = static_cast<double>(r.latitude.total_ms) /
                                    static_cast<double>(kDegreeMs) * 3.14159265358979323846 / 180.0;
    for (const Angle* angle : {&r.latitude, &r.longitude}) {
      if (angle->rounded.empty()) continue;
      // A second of longitude shrinks with the cosine of the latitude: at 60 degrees it covers
      // half the metres it does at the equator.
      const double scale = angle->latitude ? 1.0 : std::cos(latitude_radians);
      // Only seconds are ever rounded, and no number can follow them, so they are the last one.
      const Token& seconds = *angle->numbers.back();
      if (!out.rounding.empty()) out.rounding += ", ";
      out.rounding += std::string(angle->name) + " seconds " + quoted(seconds.text(text)) +
                      " rounded to " + angle->rounded + " (" +
                      metres_text(angle->moved_seconds * kMetresPerSecondOfLatitude * scale) + ")";
    }
    // Decimal degrees are meant as the nearest 8-byte real; the builder's sum of degrees,
    // minutes and seconds must come to that very value.
    const std::optional<GeographicPoint> stored = convert_point_line(out.fixed);
    for (const Angle* angle : {&r.latitude, &r.longitude}) {
      const Token& first = *angle->numbers.front();
      if (angle->numbers.size() != 1 || !first.point) continue;
      // A typed minus sign is already part of the number; a letter S or W has to negate it here.
      // "33.5S" and "-33.5" both mean -33.5.
      const double meant = std::strtod(std::string(first.text(text)).c_str(), nullptr) *
                           (angle->letter != nullptr && !first.negative &&
                                    (angle->hemisphere == 'S' || angle->hemisphere == 'W')
                                ? -1.0
                                : 1.0);
      const double got = angle->latitude ? stored->latitude : stored->longitude;
      if (got != meant) {
        fail_field(std::string("the ") + angle->name + " " + quoted(first.text(text)) +
                   " in decimal degrees would be stored a last digit off from degrees, minutes and "
                   "seconds: write it in them");
      }
    }
    out.slip = find_slip(text, r, out.fixed);
    // Set only once the steps that may throw a Failure are behind; the fixed text may be filled in
    // even when a later check refuses the line.
    out.read = true;
  } catch (const Failure& failure) {
    out.reason = failure.reason;
    out.telling = failure.telling;
  }
  return out;
}

// Counts the parts of a line without asking whether they make sense, so a line that
// read_loose_point_line refuses for its values or its order can still have a shape. The identifier
// counts among the numbers. A line that does not begin with a digit, or that tokenize refuses,
// gives the default shape.
LooseShape loose_point_shape(std::string_view line) {
  LooseShape shape;
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  const std::string_view text = line.substr(start);
  if (text.empty() || !is_digit(text[0])) return shape;
  try {
    for (const Token& t : tokenize(text)) {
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
  // Tells counts that were really taken from those of a shape returned early.
  shape.split = true;
  return shape;
}

}  // namespace mapdb
