#pragma once
// The first step of reading a loose geographic point line: the numbers, marks and hemisphere
// letters it is made of, with where each stands. Internal to the loose reading.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mapdb::loose {

enum class Unit { None, Degrees, Minutes, Seconds };

inline constexpr std::size_t kNone = std::string_view::npos;

// A number or a hemisphere letter of the line, with where it stands (byte offsets).
struct Token {
  bool letter = false;
  char hemisphere = 0;  // N, S, E or W, upper case
  std::size_t begin = 0;
  std::size_t end = 0;  // after the number, before its mark
  bool negative = false;
  bool has_sign = false;
  std::string whole;     // the digits before the decimal point (or comma)
  std::string fraction;  // the digits after it
  bool point = false;
  Unit unit = Unit::None;  // from the mark right after it
  std::size_t mark_begin = kNone;
  std::size_t mark_end = kNone;
  std::string_view text(std::string_view line) const { return line.substr(begin, end - begin); }
};

// Why a line cannot be read one way only.
struct Failure {
  std::string reason;
  bool telling = false;  // the line splits into its fields, and one of them is at fault
};

[[noreturn]] void fail(std::string reason);
// A fault of one field, in a line read into its fields.
[[noreturn]] void fail_field(std::string reason);

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

struct Tokens {
  std::vector<Token> tokens;
  // Where a character stands that is neither a number, a mark nor a hemisphere letter (the
  // tokens stop before it), and what to say about it; kNone when the whole line was read.
  std::size_t stop = kNone;
  std::string stop_reason;
};

// Splits the line (starting at its first character that is no blank or TAB) into tokens.
// Blanks, TABs, commas, semicolons and colons separate them. In a line whose fields are
// separated by semicolons and that holds no decimal point, a comma between digits is a
// decimal comma; where blanks separate them, such a comma is refused with its reason.
Tokens tokenize(std::string_view line);

}  // namespace mapdb::loose
