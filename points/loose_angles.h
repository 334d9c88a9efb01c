#pragma once
// The second step of reading a loose geographic point line: its tokens sorted into the
// identifier, the latitude and the longitude, and each angle's value, exactly, in
// milliseconds of arc. Internal to the loose reading.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "points/loose_tokens.h"

namespace mapdb::loose {

inline constexpr std::uint64_t kMilli = 1000;
inline constexpr std::uint64_t kMinuteMs = 60 * kMilli;
inline constexpr std::uint64_t kDegreeMs = 60 * kMinuteMs;

// One angle as typed: its numbers, its hemisphere letter (if any) and what they mean.
struct Angle {
  std::vector<const Token*> numbers;
  const Token* letter = nullptr;
  bool leading_letter = false;  // the letter stands before the numbers
  bool latitude = true;
  const char* name = "latitude";
  std::uint64_t total_ms = 0;  // the angle in milliseconds of arc
  char hemisphere = 0;
  // Where the last number has more decimals than whole milliseconds of arc hold: rounded,
  // half up, to them; what it was rounded to and by how many seconds of arc it moved.
  bool rounded = false;
  std::string rounded_text;
  double moved_seconds = 0.0;
  std::array<Unit, 3> units{};
};

struct Reading {
  const Token* identifier = nullptr;
  std::uint64_t identifier_value = 0;
  std::size_t identifier_digits = 0;  // split off a run of digits that holds the degrees too
  Angle latitude;
  Angle longitude;
  bool swapped = false;
  Token split_degrees;  // the degrees written against the identifier, as in the columns
  // Where columns after the two angles start (an elevation, a date, a name), or kNone.
  std::size_t trailing = kNone;
};

// Reads the tokens of `line` into r, which must stay where it is: the angles point into it.
// Throws Failure where the line cannot be read one way only. Columns after the longitude are
// noted in r.trailing when `trailing_allowed`, and refused as trailing columns otherwise.
void read_tokens(const Tokens& tokens, std::string_view line, Reading& r, bool trailing_allowed);

// The angle in the fixed columns: "DD MM SS.sssH" or "DDD MM SS.sssH".
std::string angle_text(const Angle& a);

}  // namespace mapdb::loose
