#pragma once
// A line typed at a terminal whose own echo is off (a terminal the full screen cannot drive),
// taken byte by byte: the characters that stay in the line are echoed, escape sequences (arrow
// and function keys) are dropped unseen, and the erase keys take back from the line and the
// terminal alike what they erase. So what the operator sees is exactly the line. The keys act
// as on the full screen where the two could differ: Tab types blanks to the next tab stop, the
// keypad types its digits, and in a UTF-8 locale a character the screen has no glyph for is
// refused with the bell.

#include <cstddef>
#include <string>

namespace mapdb {

class UnechoedLine {
 public:
  enum class Step {
    Typing,    // the line goes on
    Done,      // Enter ended it: line() holds it
    InputEnd,  // the end-of-input key on an empty line
  };

  // At most `limit` characters are kept; one beyond them rings the bell and is dropped.
  // `utf8`: the terminal's characters are UTF-8, and only those with a glyph are typed.
  explicit UnechoedLine(std::size_t limit, bool utf8 = false) : limit_(limit), utf8_(utf8) {}

  // Takes one byte as typed; appends to `echo` what the terminal is to show for it.
  Step take(char byte, std::string& echo);
  // The line ended by the last Done, and a fresh start.
  std::string take_line();
  // What is kept of the line so far.
  const std::string& line() const noexcept { return line_; }

 private:
  // Keeps the bytes of one character, or rings when the line is full; false when it was.
  bool keep(const std::string& bytes, std::string& echo);
  Step take_sequence_byte(char byte, std::string& echo);
  void take_character_byte(char byte, std::string& echo);
  // Takes back the last character (one UTF-8 character where the bytes form one) and as many
  // columns as it took.
  void erase_last(std::string& echo);
  std::size_t characters() const noexcept;

  std::size_t limit_;
  bool utf8_;
  std::string line_;
  std::string sequence_;   // an escape sequence under way
  std::string character_;  // a UTF-8 character under way
};

// Whether a character takes two columns at a terminal (East Asian wide and full-width forms).
bool is_wide_character(char32_t ch) noexcept;

}  // namespace mapdb
