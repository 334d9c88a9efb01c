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
Typed type_bytes(const std::string& bytes, std::size_t limit = 255, bool utf8 = false) {
  UnechoedLine editor(limit, utf8);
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
       "A C", "A B\b \bC\n"},  // Ctrl-W
      {"A\x01\x07"
       "B\r",
       "AB", "AB\n"},  // control characters show nothing
      // Tab: blanks to the next tab stop, as on the full screen.
      {"A\tB\r", "A       B", "A       B\n"},
      {"ABCDEFGH\tI\r", "ABCDEFGH        I", "ABCDEFGH        I\n"},
      // The application keypad's digits and signs, and its Enter.
      {"\x1bOw\x1bOq\x1bOp\x1bOn\x1bOM", "710.", "710.\n"},
      // A mouse report in UTF-8 form (values past 95 in two bytes).
      {"A\x1b[M \xc2\xa0\xc3\x80"
       "B\r",
       "AB", "AB\n"},
      // A wide character is taken back with both its columns.
      {"A\xe4\xb8\xad\x7f"
       "B\r",
       "AB", "A\xe4\xb8\xad\b\b  \b\bB\n"},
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
  // The limit counts characters; a Tab that would pass it types none of its blanks.
  EXPECT_EQ(type_bytes("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\r", 3).line, "\xc3\xa9\xc3\xa9\xc3\xa9");
  const Typed tab = type_bytes("AB\tC\r", 5);
  EXPECT_EQ(tab.line, "ABC");
  EXPECT_EQ(tab.echo, "AB\aC\n");
}

// In a UTF-8 locale the keys are the full screen's: a character without a glyph rings and is
// neither kept nor shown, and a byte that starts no character is dropped.
TEST(UnechoedLine, InAUtf8LocaleOnlyCharactersWithAGlyphAreTyped) {
  const Typed typed = type_bytes(
      "T\xe2\x82\xac\xe4\xb8\xad\xc3\xa9\xff\xc3"
      "A\r",
      255, true);
  EXPECT_EQ(typed.line,
            "T\xc3\xa9"
            "A");
  EXPECT_EQ(typed.echo,
            "T\a\a\xc3\xa9"
            "A\n");
  // Outside one, every byte is kept as it comes.
  EXPECT_EQ(type_bytes("T\xe2\x82\xac\xff\r").line, "T\xe2\x82\xac\xff");
}

}  // namespace
}  // namespace mapdb
