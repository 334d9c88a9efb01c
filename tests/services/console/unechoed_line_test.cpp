// A line typed key by key at a terminal without a full screen: what is kept, what is echoed.

#include "services/console/unechoed_line.h"

#include <gtest/gtest.h>

#include <string>

namespace mapdb {
namespace {

struct Typed {
  UnechoedLine::Step step = UnechoedLine::Step::Typing;
  std::string line;
  std::string echo;
};

// Feeds the bytes until the line ends (or they run out).
Typed type_bytes(const std::string& bytes, std::size_t limit = 255) {
  UnechoedLine editor(limit);
  Typed typed;
  for (char byte : bytes) {
    typed.step = editor.take(byte, typed.echo);
    if (typed.step != UnechoedLine::Step::Typing) break;
  }
  typed.line = editor.take_line();
  return typed;
}

TEST(UnechoedLine, EchoesExactlyWhatTheLineKeeps) {
  struct Case {
    std::string bytes;
    std::string line;
    std::string echo;
  };
  const Case cases[] = {
      {"AB\x1b[DC\r", "ABC", "ABC\n"},                   // Left: neither kept nor shown
      {"A\x1bOP\x1b[1;5DB\x1b[15~C\n", "ABC", "ABC\n"},  // function keys, Ctrl-Left
      {"AB\x1b[M !!C\r", "ABC", "ABC\n"},                // a mouse report
      {"A\x1bxB\r", "AB", "AB\n"},                       // Alt+x
      {"A\x1b\rB", "A", "A\n"},                          // a lone Esc, then Enter
      {"A\x1b[1\r", "A", "A\n"},                         // a sequence broken off by Enter
      {"ABX\x7f"
       "C\r",
       "ABC", "ABX\b \bC\n"},
      {"AB\bC\r", "AC", "AB\b \bC\n"},
      {"\x7f"
       "A\r",
       "A", "A\n"},  // nothing to erase
      {"p\xc3\xa9\x7f"
       "e\r",
       "pe", "p\xc3\xa9\b \be\n"},  // one character of two bytes
      {"XY\x15"
       "AB\r",
       "AB", "XY\b \b\b \bAB\n"},  // Ctrl-U
      {"A B\x17"
       "C\r",
       "A C", "A B\b \bC\n"},                // Ctrl-W
      {"A\x01\x07\tB\r", "A\tB", "A\tB\n"},  // control characters show nothing
  };
  for (const Case& c : cases) {
    const Typed typed = type_bytes(c.bytes);
    EXPECT_EQ(typed.step, UnechoedLine::Step::Done) << c.line;
    EXPECT_EQ(typed.line, c.line);
    EXPECT_EQ(typed.echo, c.echo) << c.line;
  }
}

TEST(UnechoedLine, EndOfInputOnlyOnAnEmptyLineAndTheLimitRings) {
  EXPECT_EQ(type_bytes("\x04").step, UnechoedLine::Step::InputEnd);
  const Typed ongoing = type_bytes(
      "A\x04"
      "B\r");
  EXPECT_EQ(ongoing.line, "AB");
  const Typed full = type_bytes("ABCD\r", 3);
  EXPECT_EQ(full.line, "ABC");
  EXPECT_EQ(full.echo, "ABC\a\n");
}

}  // namespace
}  // namespace mapdb
