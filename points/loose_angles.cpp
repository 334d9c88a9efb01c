#include "points/loose_angles.h"

#include <cstdio>
#include <utility>

#include "points/message_text.h"

namespace mapdb::loose {
namespace {

// Wide enough for a fraction of up to 30 digits times the milliseconds of a degree.
__extension__ using Wide = unsigned __int128;
constexpr std::size_t kMostDecimals = 30;

std::uint64_t to_integer(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  return value;
}

Wide wide_integer(std::string_view digits) {
  Wide value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}

Wide power_of_ten(std::size_t n) {
  Wide p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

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

std::uint64_t unit_ms(Unit unit) {
  return unit == Unit::Degrees ? kDegreeMs : unit == Unit::Minutes ? kMinuteMs : kMilli;
}

// The units: from the marks, else from the order; decimals only on the last number.
void settle_units(Angle& angle, std::string_view line) {
  const std::string name = angle.name;
  Unit previous = Unit::None;
  for (std::size_t k = 0; k < angle.numbers.size(); ++k) {
    const Token& t = *angle.numbers[k];
    Unit unit = t.unit;
    if (unit == Unit::None) unit = static_cast<Unit>(static_cast<int>(previous) + 1);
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
}

// The hemisphere: a letter, or the sign of the degrees.
void settle_hemisphere(Angle& angle) {
  const Token& first = *angle.numbers[0];
  const std::string name = angle.name;
  if (angle.letter != nullptr) {
    if (first.negative) {
      fail_field("the " + name + " has both a minus sign and the hemisphere letter " +
                 std::string(1, angle.letter->hemisphere));
    }
    angle.hemisphere = angle.letter->hemisphere;
  } else if (first.negative) {
    angle.hemisphere = angle.latitude ? 'S' : 'W';
  } else if (first.has_sign || (angle.numbers.size() == 1 && first.point)) {
    // A plus sign tells; so does no sign on decimal degrees, as in every GIS file.
    angle.hemisphere = angle.latitude ? 'N' : 'E';
  } else {
    fail_field("no hemisphere letter for the " + name + ": write " +
               (angle.latitude ? "N or S in column 18" : "E or W in column 32"));
  }
}

// The whole part of the k-th number, checked against its unit.
std::uint64_t whole_value(const Angle& angle, std::size_t k, std::string_view line) {
  const Token& t = *angle.numbers[k];
  const Unit unit = angle.units[k];
  const std::string name = angle.name;
  std::string_view whole = t.whole;
  while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
  if (whole.size() > (unit == Unit::Degrees ? 3u : 2u)) {
    fail_field("the " + name + " " + unit_name(unit) + " " + quoted(t.text(line)) +
               " are too large");
  }
  const std::uint64_t value = to_integer(whole);
  if (unit != Unit::Degrees && value >= 60) {
    fail_field("the " + name + " " + unit_name(unit) + " " + quoted(t.text(line)) +
               " are 60 or more");
  }
  return value;
}

// The decimals of the last number in milliseconds of arc: exact, or rounded half up (the
// digits are exact, so a 5 after the kept ones rounds up) with what moved noted.
std::uint64_t fraction_ms(Angle& angle, const Token& t, Unit unit, std::string_view line) {
  const std::string fraction = trimmed_fraction(t);
  if (fraction.empty()) return 0;
  if (fraction.size() > kMostDecimals) {
    fail_field("the " + std::string(angle.name) + " " + unit_name(unit) + " " +
               quoted(t.text(line)) + " have more than " + std::to_string(kMostDecimals) +
               " decimals");
  }
  const Wide ten = power_of_ten(fraction.size());
  const Wide exact = wide_integer(fraction) * unit_ms(unit);  // in ms, times ten
  const Wide kept = (exact + ten / 2) / ten;
  if (kept * ten != exact) {
    angle.rounded = true;
    const bool up = kept * ten > exact;
    const Wide moved = up ? kept * ten - exact : exact - kept * ten;
    angle.moved_seconds = static_cast<double>(moved) / static_cast<double>(ten) / 1000.0;
  }
  return static_cast<std::uint64_t>(kept);
}

void settle_value(Angle& angle, std::string_view line) {
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < angle.numbers.size(); ++k) {
    const std::uint64_t whole = whole_value(angle, k, line);
    const std::uint64_t ms = fraction_ms(angle, *angle.numbers[k], angle.units[k], line);
    total += whole * unit_ms(angle.units[k]) + ms;
    if (angle.rounded && angle.units[k] == Unit::Seconds) {
      char rounded[24];
      std::snprintf(rounded, sizeof rounded, "%02llu.%03llu",
                    static_cast<unsigned long long>(whole + ms / 1000),
                    static_cast<unsigned long long>(ms % 1000));
      angle.rounded_text = rounded;
    }
  }
  const std::uint64_t most = (angle.latitude ? 90 : 180) * kDegreeMs;
  if (total > most) {
    fail_field("the " + std::string(angle.name) + " is beyond " + (angle.latitude ? "90" : "180") +
               " degrees");
  }
  angle.total_ms = total;
}

void settle_angle(Angle& angle, std::string_view line) {
  const std::string name = angle.name;
  if (angle.numbers.empty()) fail_field("the " + name + " has no number");
  if (angle.numbers.size() > 3) {
    fail_field("the " + name + " has " + std::to_string(angle.numbers.size()) +
               " numbers: degrees, minutes and seconds are three");
  }
  settle_units(angle, line);
  settle_hemisphere(angle);
  settle_value(angle, line);
  // Rounded seconds are named as seconds; decimal degrees or minutes by the whole angle.
  if (angle.rounded && angle.rounded_text.empty()) angle.rounded_text = angle_text(angle);
}

// Splits numbers between the two angles where no letter does.
std::size_t split_by_count(const std::vector<const Token*>& numbers) {
  for (std::size_t k = 1; k < numbers.size(); ++k) {
    if (numbers[k]->unit == Unit::Degrees) return k;
  }
  if (numbers.size() % 2 == 0 && !numbers.empty()) return numbers.size() / 2;
  fail(std::to_string(numbers.size()) + " numbers after the identifier: which are the " +
       "latitude's and which the longitude's?");
}

// The identifier, and the degrees where they run on from it as in the fixed columns;
// fills `rest` with the tokens after it.
void take_identifier(const std::vector<Token>& tokens, std::string_view line, Reading& r,
                     std::vector<const Token*>& rest) {
  if (tokens.empty()) fail("the line is empty");
  const Token& id = tokens[0];
  const bool holds_degrees = id.whole.size() > 5;  // as the fixed columns write them
  if (id.letter || id.has_sign || id.point || (id.unit != Unit::None && !holds_degrees)) {
    fail("the line does not start with an identifier of up to five digits");
  }
  r.identifier = &id;
  r.identifier_digits = id.whole.size();
  if (holds_degrees) {
    if (id.whole.size() > 7) {
      fail_field("the identifier " + quoted(id.text(line)) + " has more than five digits");
    }
    if (id.whole.size() == 6) {
      // 5 and 1, or 4 and 2: the identifier and the degrees cannot be told apart.
      fail_field("the identifier and the latitude degrees run together in " +
                 quoted(id.text(line)) +
                 ": write the identifier in columns 1-5 and the degrees in columns 6-7");
    }
    Token& degrees = r.split_degrees;
    degrees.begin = id.begin + 5;
    degrees.end = id.end;
    degrees.whole = id.whole.substr(5);
    degrees.unit = id.unit;
    degrees.mark_begin = id.mark_begin;
    degrees.mark_end = id.mark_end;
    r.identifier_digits = 5;
    rest.push_back(&degrees);
  }
  r.identifier_value = to_integer(std::string_view(id.whole).substr(0, r.identifier_digits));
  for (std::size_t k = 1; k < tokens.size(); ++k) rest.push_back(&tokens[k]);
}

std::vector<const Token*> numbers_between(const std::vector<const Token*>& rest, std::size_t from,
                                          std::size_t to) {
  std::vector<const Token*> out;
  for (std::size_t k = from; k < to && k < rest.size(); ++k) {
    if (rest[k]->letter) fail("two hemisphere letters stand together");
    out.push_back(rest[k]);
  }
  return out;
}

void split_numbers(Reading& r, const std::vector<const Token*>& all) {
  const std::size_t at = split_by_count(all);
  r.latitude.numbers.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(at));
  r.longitude.numbers.assign(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
}

bool is_plain_decimal(const Token& t) {
  return !t.letter && t.point && (t.unit == Unit::None || t.unit == Unit::Degrees);
}

// The tokens from `from` on are columns after the longitude; returns where they start.
std::size_t trailing_from(const std::vector<const Token*>& rest, std::size_t from) {
  return from < rest.size() ? rest[from]->begin : kNone;
}

// Two letters, the first after the latitude's numbers: each after its numbers, and what
// follows the second is a trailing column. Returns where that starts (kNone: nothing).
std::size_t assign_two_letters(Reading& r, const std::vector<const Token*>& rest, std::size_t x,
                               std::size_t y) {
  Angle& a = r.latitude;
  Angle& b = r.longitude;
  a.letter = rest[x];
  b.letter = rest[y];
  if (x != 0) {
    a.numbers = numbers_between(rest, 0, x);
    b.numbers = numbers_between(rest, x + 1, y);
    return trailing_from(rest, y + 1);
  }
  const std::size_t last = rest.size() - 1;
  if (y == last) {
    split_numbers(r, numbers_between(rest, 1, y));
    a.leading_letter = true;
    return kNone;
  }
  // Each letter before its numbers.
  a.numbers = numbers_between(rest, 1, y);
  b.numbers = numbers_between(rest, y + 1, rest.size());
  a.leading_letter = b.leading_letter = true;
  return kNone;
}

// Sorts the tokens after the identifier into the two angles; returns where columns after
// the longitude start, if any can be told.
std::size_t assign_angles(Reading& r, const std::vector<const Token*>& rest) {
  std::vector<std::size_t> letters;
  for (std::size_t k = 0; k < rest.size(); ++k) {
    if (rest[k]->letter) letters.push_back(k);
  }
  if (letters.size() >= 2 && letters[0] != 0) {
    return assign_two_letters(r, rest, letters[0], letters[1]);
  }
  if (letters.size() > 2) fail("the line holds more than two hemisphere letters");
  if (letters.size() == 2) return assign_two_letters(r, rest, letters[0], letters[1]);
  if (letters.size() == 1) {
    const std::size_t x = letters[0];
    if (x == 0) {
      split_numbers(r, numbers_between(rest, 1, rest.size()));
      r.latitude.letter = rest[x];
      r.latitude.leading_letter = true;
    } else if (x == rest.size() - 1) {
      split_numbers(r, numbers_between(rest, 0, x));
      r.longitude.letter = rest[x];
    } else {
      r.latitude.numbers = numbers_between(rest, 0, x);
      r.longitude.numbers = numbers_between(rest, x + 1, rest.size());
      r.latitude.letter = rest[x];
    }
    return kNone;
  }
  if (rest.size() >= 2 && is_plain_decimal(*rest[0]) && is_plain_decimal(*rest[1])) {
    // Decimal degrees: nothing more belongs to either angle.
    r.latitude.numbers = {rest[0]};
    r.longitude.numbers = {rest[1]};
    return trailing_from(rest, 2);
  }
  split_numbers(r, numbers_between(rest, 0, rest.size()));
  return kNone;
}

// Which angle is which: the letters tell; without them the latitude comes first.
void order_angles(Reading& r) {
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
  if (ka == 2 || kb == 1) {
    std::swap(r.latitude, r.longitude);
    r.swapped = true;
  }
  r.latitude.latitude = true;
  r.latitude.name = "latitude";
  r.longitude.latitude = false;
  r.longitude.name = "longitude";
}

std::string trailing_text(std::string_view line, std::size_t from) {
  std::string_view text = line.substr(from);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return quoted(text);
}

}  // namespace

void read_tokens(const Tokens& tokens, std::string_view line, Reading& r, bool trailing_allowed) {
  std::vector<const Token*> rest;
  take_identifier(tokens.tokens, line, r, rest);
  std::size_t trailing = kNone;
  try {
    trailing = assign_angles(r, rest);
  } catch (const Failure&) {
    if (tokens.stop != kNone) fail(tokens.stop_reason);  // the first fault of the line
    throw;
  }
  // A character no token takes ends the reading only where a trailing column may start.
  const bool closed =
      trailing != kNone ||
      (!rest.empty() && rest.back()->letter && r.longitude.letter == rest.back()) ||
      (rest.size() == 2 && is_plain_decimal(*rest[0]) && is_plain_decimal(*rest[1]));
  if (tokens.stop != kNone) {
    if (!closed) fail(tokens.stop_reason);
    if (trailing == kNone) trailing = tokens.stop;
  }
  // Dropped only where each angle is written alike, so that nothing of one stands there.
  if (trailing != kNone &&
      (!trailing_allowed || r.latitude.numbers.size() != r.longitude.numbers.size())) {
    fail_field("the line goes on after the longitude with " + trailing_text(line, trailing) +
               ": a trailing column (an elevation, a date?): delete it, or let --fix "
               "--drop-extra-columns drop it");
  }
  r.trailing = trailing;
  order_angles(r);
  settle_angle(r.latitude, line);
  settle_angle(r.longitude, line);
}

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

}  // namespace mapdb::loose
