#pragma once
// A line typed at a terminal whose own echo is off (a terminal the full screen cannot drive),
// taken byte by byte: the bytes that stay in the line are echoed, escape sequences (arrow and
// function keys) are dropped unseen, and the erase keys take back from the line and the
// terminal alike what they erase. So what the operator sees is exactly the line.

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

  // At most `limit` bytes are kept; a byte beyond them rings the bell and is dropped.
  explicit UnechoedLine(std::size_t limit) : limit_(limit) {}

  // Takes one byte as typed; appends to `echo` what the terminal is to show for it.
  Step take(char byte, std::string& echo);
  // The line ended by the last Done, and a fresh start.
  std::string take_line();
  // What is kept of the line so far.
  const std::string& line() const noexcept { return line_; }

 private:
  void keep(char byte, std::string& echo);
  Step take_sequence_byte(char byte, std::string& echo);
  // Takes back the last character (one UTF-8 character where the bytes form one).
  void erase_last(std::string& echo);

  std::size_t limit_;
  std::string line_;
  std::string sequence_;  // an escape sequence under way
};

}  // namespace mapdb
