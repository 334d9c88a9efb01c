#include "points/loose_tokens.h"

#include <utility>

#include "points/message_text.h"

namespace mapdb::loose {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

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
  if (starts("''")) return {Unit::Seconds, 2};
  if (starts("'")) return {Unit::Minutes, 1};
  if (starts("\"")) return {Unit::Seconds, 1};
  const auto c = static_cast<unsigned char>(rest.empty() ? 0 : rest[0]);
  if (c == 0xB0 || c == 0xBA) return {Unit::Degrees, 1};  // the marks in a one-byte code page
  if (c == 'd' || c == 'm' || c == 's') {
    const bool word =
        i + 1 < line.size() && is_ascii_letter(line[i + 1]) &&
        !(hemisphere_of(line[i + 1]) != 0 && line[i + 1] != 's' && stands_alone(line, i + 1));
    if (!word) return {c == 'd' ? Unit::Degrees : c == 'm' ? Unit::Minutes : Unit::Seconds, 1};
  }
  return {Unit::None, 0};
}

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == ';' || c == ':';
}

// How the commas of a line are meant.
enum class Commas { Separate, Decimal, Refused };

struct Scan {
  std::string_view line;
  Commas commas = Commas::Separate;
  std::size_t i = 0;
  Tokens out;
};

bool digits_around(std::string_view line, std::size_t i) {
  return i > 0 && i + 1 < line.size() && is_digit(line[i - 1]) && is_digit(line[i + 1]);
}

// The number written around the comma at i, with a decimal point for it.
std::pair<std::string_view, std::string> comma_number(std::string_view line, std::size_t i) {
  std::size_t from = i;
  while (from > 0 && is_digit(line[from - 1])) --from;
  std::size_t to = i + 1;
  while (to < line.size() && is_digit(line[to])) ++to;
  std::string written(line.substr(from, to - from));
  written[i - from] = '.';
  return {line.substr(from, to - from), written};
}

// Semicolons separate the fields as European spreadsheets save them, with decimal commas
// where no decimal point is used; in a line of fields between blanks or TABs whose every
// comma stands between digits the commas look like decimal commas too, but there a comma
// ends the builder's point line; otherwise commas separate the fields, as in a CSV file.
Commas commas_of(std::string_view line) {
  const bool points = line.find('.') != std::string_view::npos;
  if (line.find(';') != std::string_view::npos) {
    if (!points) return Commas::Decimal;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == ',') return Commas::Refused;
    }
    return Commas::Separate;
  }
  // Between blanks, a comma with digits on both sides is one inside a number.
  if (line.find_first_of(" \t") == std::string_view::npos) return Commas::Separate;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ',' && !digits_around(line, i)) return Commas::Separate;
  }
  return Commas::Refused;
}

void refuse_comma(std::string_view line, std::size_t i) {
  const auto [typed, written] = comma_number(line, i);
  if (line.find(';') != std::string_view::npos) {
    throw Failure{quoted(typed) +
                      " has a decimal comma where other numbers of the line have decimal "
                      "points: write " +
                      written,
                  true};
  }
  throw Failure{
      quoted(typed) + " looks like a decimal comma: a comma ends the point line, write " + written,
      true};
}

// The digits from s.i on; a decimal point (or the line's decimal comma) and more digits.
void read_digits(Scan& s, Token& t) {
  const std::string_view line = s.line;
  while (s.i < line.size() && is_digit(line[s.i])) t.whole += line[s.i++];
  const bool comma = s.commas == Commas::Decimal && s.i < line.size() && line[s.i] == ',' &&
                     digits_around(line, s.i);
  if (s.i < line.size() && (line[s.i] == '.' || comma)) {
    t.point = true;
    ++s.i;
    while (s.i < line.size() && is_digit(line[s.i])) t.fraction += line[s.i++];
  }
}

void read_number(Scan& s, bool signed_number) {
  const std::string_view line = s.line;
  Token t;
  t.begin = s.i;
  if (signed_number) {
    t.has_sign = true;
    t.negative = line[s.i] == '-';
    ++s.i;
  }
  read_digits(s, t);
  if (t.whole.empty() && t.fraction.empty()) {
    fail("column " + std::to_string(column_of(line, t.begin)) + " holds " +
         quoted(line.substr(t.begin, s.i - t.begin)) + ", which is no number");
  }
  t.end = s.i;
  if (s.i < line.size()) {
    const auto [unit, length] = mark_at(line, s.i);
    if (unit != Unit::None) {
      t.unit = unit;
      t.mark_begin = s.i;
      t.mark_end = s.i + length;
      s.i += length;
    }
  }
  s.out.tokens.push_back(std::move(t));
}

// Takes the token at s.i; false where the character there starts none.
bool read_token(Scan& s) {
  const std::string_view line = s.line;
  const char c = line[s.i];
  const bool signed_number = (c == '-' || c == '+') && s.i + 1 < line.size() &&
                             (is_digit(line[s.i + 1]) || line[s.i + 1] == '.');
  if (is_digit(c) || signed_number ||
      (c == '.' && s.i + 1 < line.size() && is_digit(line[s.i + 1]))) {
    read_number(s, signed_number);
    return true;
  }
  if (const char h = hemisphere_of(c); h != 0 && stands_alone(line, s.i)) {
    Token t;
    t.letter = true;
    t.hemisphere = h;
    t.begin = s.i;
    t.end = s.i + 1;
    s.out.tokens.push_back(std::move(t));
    ++s.i;
    return true;
  }
  return false;
}

void note_stop(Scan& s) {
  std::size_t end = s.i + 1;
  while (end < s.line.size() && (static_cast<unsigned char>(s.line[end]) & 0xC0) == 0x80) ++end;
  s.out.stop = s.i;
  s.out.stop_reason =
      "column " + std::to_string(column_of(s.line, s.i)) + " holds " +
      quoted(s.line.substr(s.i, end - s.i)) +
      ", which is neither a number, a degree, minute or second mark nor a hemisphere letter";
}

}  // namespace

void fail(std::string reason) {
  throw Failure{std::move(reason), false};
}

void fail_field(std::string reason) {
  throw Failure{std::move(reason), true};
}

Tokens tokenize(std::string_view line) {
  Scan s;
  s.line = line;
  s.commas = commas_of(line);
  while (s.i < line.size()) {
    const char c = line[s.i];
    if (c == ',' && s.commas == Commas::Refused && digits_around(line, s.i))
      refuse_comma(line, s.i);
    if (c == ',' && s.commas == Commas::Refused && line.find(';') != std::string_view::npos) {
      fail("a comma in a line whose fields are separated by semicolons");
    }
    if (c == ',' && s.commas == Commas::Decimal && digits_around(line, s.i)) {
      fail_field("a number with two decimal commas at column " +
                 std::to_string(column_of(line, s.i)));
    }
    if (is_separator(c)) {
      ++s.i;
      continue;
    }
    if (!read_token(s)) {
      note_stop(s);
      break;
    }
  }
  return std::move(s.out);
}

}  // namespace mapdb::loose
