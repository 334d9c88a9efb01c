// The screen model and the console's printing rules, read back from the model's cells.

#include "services/console/screen_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "services/console/console.h"
#include "services/errors/runtime_error.h"
#include "tests/support/error_of.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_face.h"

namespace mapdb {
namespace {

using testing::error_of;
using testing::KeyConsole;
using testing::trimmed_row;

// Rows and columns count from 1. Column 81 stands for a full row whose line end is still to come.
struct Cursor {
  int row;
  int column;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

// Taking both numbers at once lets a single comparison show a wrong row and a wrong column
// together.
Cursor cursor_of(const Console& console) {
  return {console.screen().row(), console.screen().column()};
}

// Each row 1..24 marked with its number, so scrolling shows.
void mark_rows(Console& console) {
  // Each mark is placed by moving the cursor and printed with Stay, so no line end comes up that
  // would scroll the earlier marks.
  for (int row = 1; row <= kWindowRows; ++row) {
    console.move_cursor(row, 1);
    console.print_text("ROW" + std::to_string(row), PrintEnd::Stay);
  }
}

// Marked rows and "STATUS" on row 25, then bright white on blue for what follows.
void mark_rows_and_status(Console& console) {
  // The colours are set last, so the marks keep attribute 0x07 and cells filled later stand out
  // with 0x1F, which is background 1 times 16 plus foreground 15.
  mark_rows(console);
  console.move_cursor(25, 1);
  console.print_text("STATUS", PrintEnd::Stay);
  console.set_colors(15, 1);
}

// After 80 characters the cursor waits past row 1, and EndLine uses up that pending line end. NEXT
// would be on row 3 if the full row and EndLine each made one.
TEST(ScreenModel, EightyCharactersWithEndLineFillOneRowAndNoEmptyRowFollows) {
  KeyConsole k;
  const std::string line(80, 'X');
  k.console.print_text(line, PrintEnd::EndLine);
  k.console.print_text("NEXT", PrintEnd::Stay);
  EXPECT_EQ(trimmed_row(k.console, 1), line);
  EXPECT_EQ(trimmed_row(k.console, 2), "NEXT");
}

// The line end belongs to the next character: B first moves to row 2, is written in column 1 and
// leaves the cursor in column 2.
TEST(ScreenModel, CharacterInColumnEightyLeavesTheCursorPastTheRowUntilTheNextCharacter) {
  KeyConsole k;
  k.console.write_text(std::string(80, 'A'));
  EXPECT_EQ(cursor_of(k.console), (Cursor{1, 81}));
  k.console.write_char('B');
  EXPECT_EQ(k.console.screen().cell(2, 1).ch, 'B');
  EXPECT_EQ(cursor_of(k.console), (Cursor{2, 2}));
}

// An item is kept whole when it can be. From column 60 only 21 cells are left for 32 characters,
// so the item starts on row 2 and ends with the cursor in column 33.
TEST(ScreenModel, ItemThatDoesNotFitStartsTheNextRowUnlessAtColumnOne) {
  KeyConsole k;
  const std::string item(32, 'S');
  k.console.move_cursor(1, 60);
  k.console.print_text(item, PrintEnd::Stay);
  EXPECT_EQ(trimmed_row(k.console, 1), "");
  EXPECT_EQ(trimmed_row(k.console, 2), item);
  EXPECT_EQ(cursor_of(k.console), (Cursor{2, 33}));

  // At column 1 a line end would gain no room and only leave an empty row, so the 85 characters
  // start at once and 5 of them wrap.
  k.console.move_cursor(5, 1);
  const std::string long_item(85, 'L');
  k.console.print_text(long_item, PrintEnd::Stay);  // runs over the row end, no empty row
  EXPECT_EQ(trimmed_row(k.console, 5), std::string(80, 'L'));
  EXPECT_EQ(trimmed_row(k.console, 6), "LLLLL");

  // Columns 70 to 80 are 11 cells, so an item of 11 still fits and causes no line end.
  k.console.move_cursor(10, 70);
  k.console.print_text(std::string(11, 'F'), PrintEnd::Stay);  // exactly the rest of the row
  EXPECT_EQ(cursor_of(k.console), (Cursor{10, 81}));
}

// Zones are 14 columns wide and start at columns 1, 15, 29, 43 and 57. "AN ERROR " ends in column
// 9, so the number goes to column 15 with a blank for its sign, and LAST goes to column 29.
TEST(ScreenModel, PrintZonesPlaceTheIntegerAndTheLastText) {
  KeyConsole k;
  k.console.print_text("AN ERROR ", PrintEnd::NextZone);
  k.console.print_integer(53, PrintEnd::NextZone);
  k.console.print_text("LAST", PrintEnd::EndLine);
  const std::string row = k.console.screen().row_text(1);
  // The string counts from 0, so index 14 is column 15.
  EXPECT_EQ(row.substr(14, 3), " 53");
  EXPECT_EQ(row.substr(15, 2), "53");  // column 16
  EXPECT_EQ(row.substr(28, 4), "LAST");
  EXPECT_EQ(cursor_of(k.console), (Cursor{2, 1}));
}

// The start of a zone moves on to the next one, as from 15 to 29. Zone 57 is the last: the columns
// from 71 to 80 are too few for another, so from 57 onwards the line ends instead.
TEST(ScreenModel, NextZoneMovesToTheNextZoneOrEndsTheLine) {
  struct Case {
    int from;
    Cursor to;
  };
  const std::vector<Case> cases = {
      {1, {1, 15}}, {14, {1, 15}}, {15, {1, 29}}, {43, {1, 57}}, {56, {1, 57}},
      {57, {2, 1}}, {60, {2, 1}},  {70, {2, 1}},  {71, {2, 1}},  {80, {2, 1}},
  };
  for (const Case& c : cases) {
    KeyConsole k;
    k.console.move_cursor(1, c.from);
    k.console.print_text("", PrintEnd::NextZone);
    EXPECT_EQ(cursor_of(k.console), c.to) << "from column " << c.from;
  }
  // A row filled to column 80 also gets a single line end, so the cursor is on row 2 and not on
  // row 3.
  KeyConsole past;
  past.console.print_text(std::string(80, 'P'), PrintEnd::NextZone);
  EXPECT_EQ(cursor_of(past.console), (Cursor{2, 1}));
}

// Rows 1 to 24 form the window that scrolls. ROW1 is lost, the others move up by one, and the new
// row 24 is filled with blanks in the colours set last.
TEST(ScreenModel, LineEndOnRowTwentyFourScrollsTheWindowInTheCurrentColours) {
  KeyConsole k;
  mark_rows_and_status(k.console);
  k.console.move_cursor(24, 5);
  k.console.line_end();
  EXPECT_EQ(cursor_of(k.console), (Cursor{24, 1}));
  EXPECT_EQ(trimmed_row(k.console, 1), "ROW2");
  EXPECT_EQ(trimmed_row(k.console, 23), "ROW24");
  EXPECT_EQ(trimmed_row(k.console, 24), "");
  // No character was ever printed in this cell, so its attribute can only come from the scroll.
  EXPECT_EQ(k.console.screen().cell(24, 80).attribute, 0x1F);
  EXPECT_EQ(trimmed_row(k.console, 25), "STATUS");  // row 25 never scrolls
}

// Row 25 is outside the window, so a line end there leaves the text alone, scrolls the window by
// one row and puts the cursor on the freed row 24.
TEST(ScreenModel, LineEndAfterTextOnRowTwentyFiveKeepsItAndGoesToRowTwentyFour) {
  KeyConsole k;
  mark_rows(k.console);
  k.console.move_cursor(25, 1);
  k.console.print_text("MESSAGE", PrintEnd::EndLine);
  EXPECT_EQ(trimmed_row(k.console, 25), "MESSAGE");
  EXPECT_EQ(cursor_of(k.console), (Cursor{24, 1}));
  EXPECT_EQ(trimmed_row(k.console, 1), "ROW2");
  EXPECT_EQ(trimmed_row(k.console, 24), "");
}

// Unlike a scroll, clearing takes in row 25 as well, so STATUS goes too.
TEST(ScreenModel, ClearBlanksEveryRowInTheCurrentColoursAndHomesTheCursor) {
  KeyConsole k;
  mark_rows_and_status(k.console);
  k.console.clear_screen();
  EXPECT_EQ(cursor_of(k.console), (Cursor{1, 1}));
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // The assertion stops at the first wrong cell, which spares a failure for each of the
      // others.
      ASSERT_EQ(k.console.screen().cell(row, column), (Cell{' ', 0x1F})) << row << "," << column;
    }
  }
}

// Neither set_colors nor set_width(80) repaints, clears or moves the cursor: KEEP stays in its old
// colours and the next character goes in column 5.
TEST(ScreenModel, TheScreenSetUpKeepsWhatIsShownAndColoursOnlyWhatFollows) {
  KeyConsole k;
  k.console.move_cursor(25, 1);
  k.console.print_text("KEEP", PrintEnd::Stay);
  k.console.set_colors(15, 1);
  k.console.set_width(80);
  EXPECT_EQ(trimmed_row(k.console, 25), "KEEP");
  EXPECT_EQ(k.console.screen().cell(25, 1), (Cell{'K', 0x07}));
  EXPECT_EQ(cursor_of(k.console), (Cursor{25, 5}));
  k.console.print_text("!", PrintEnd::Stay);
  EXPECT_EQ(k.console.screen().cell(25, 5), (Cell{'!', 0x1F}));
}

// The low four bits of the foreground and the low three of the background make the colour, and a
// foreground of 16 or more sets the top bit. For 30 on 9 that is 0x0E, 0x10 and 0x80, together
// 0x9E.
TEST(ScreenModel, ColoursGiveTheAttributeOfLaterCharacters) {
  struct Case {
    int foreground;
    int background;
    std::uint8_t attribute;
  };
  const std::vector<Case> cases = {
      {7, 0, 0x07}, {15, 1, 0x1F}, {30, 9, 0x9E}, {31, 15, 0xFF}, {16, 8, 0x80},
  };
  for (const Case& c : cases) {
    KeyConsole k;
    k.console.write_char('a');
    k.console.set_colors(c.foreground, c.background);
    k.console.write_char('b');
    EXPECT_EQ(k.console.screen().cell(1, 1).attribute, 0x07);  // cells keep their colours
    EXPECT_EQ(k.console.screen().cell(1, 2).attribute, c.attribute)
        << c.foreground << " on " << c.background;
  }
}

// Accepted are foregrounds 0 to 31, backgrounds 0 to 15, rows 1 to 25, columns 1 to 80 and, here,
// width 80. Column 81 cannot be asked for, though the cursor can come to rest there after a full
// row.
TEST(ScreenModel, ArgumentsOutOfRangeRaiseIllegalFunctionCall) {
  KeyConsole k;
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"foreground 32", [&] { k.console.set_colors(32, 0); }},
      {"background 16", [&] { k.console.set_colors(0, 16); }},
      {"foreground -1", [&] { k.console.set_colors(-1, 0); }},
      {"background -1", [&] { k.console.set_colors(0, -1); }},
      {"row 0", [&] { k.console.move_cursor(0, 1); }},
      {"row 26", [&] { k.console.move_cursor(26, 1); }},
      {"column 0", [&] { k.console.move_cursor(1, 0); }},
      {"column 81", [&] { k.console.move_cursor(1, 81); }},
      {"width 40", [&] { k.console.set_width(40); }},
  };
  // The calls share one console, so the checks after the loop show that no refused call changed
  // the colours or the cursor.
  for (const auto& [what, call] : cases) {
    EXPECT_EQ(error_of(call), err::kIllegalFunctionCall) << what;
  }
  EXPECT_EQ(k.console.screen().attribute(), 0x07);
  EXPECT_EQ(cursor_of(k.console), (Cursor{1, 1}));
  k.console.move_cursor(25, 80);  // row 25 shows no key labels: it belongs to the program
  EXPECT_EQ(cursor_of(k.console), (Cursor{25, 80}));
}

// A number that is not negative has a blank where the minus sign would be. The blank after it is
// added by print_integer and is not part of integer_to_text, so 53 takes four cells and the cursor
// stops in column 5.
TEST(ScreenModel, IntegersPrintWithTheirSignPositionAndOneBlankAfter) {
  struct Case {
    std::int16_t value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0, " 0"}, {5, " 5"}, {-3, "-3"}, {-32768, "-32768"}, {32767, " 32767"},
  };
  for (const Case& c : cases) EXPECT_EQ(integer_to_text(c.value), c.text);
  KeyConsole k;
  k.console.print_integer(53, PrintEnd::Stay);
  EXPECT_EQ(k.console.screen().row_text(1).substr(0, 4), " 53 ");
  EXPECT_EQ(cursor_of(k.console), (Cursor{1, 5}));
}

// What a face hears, as one string: characters as they are, '|' a line end, '#' a placed cursor.
class Recorder : public ScreenListener {
 public:
  void char_written(unsigned char ch) override { heard.push_back(static_cast<char>(ch)); }
  void line_ended() override { heard.push_back('|'); }
  void cursor_placed() override { heard.push_back('#'); }
  std::string heard;
};

// The e in column 80 brings no line end; the n does, and the listener hears that line end before
// the character. Clearing the screen is heard as a placed cursor, which gives the second #.
TEST(ScreenModel, ListenerHearsEveryWriteInOrder) {
  ScreenModel screen;
  Recorder recorder;
  screen.set_listener(&recorder);
  // The version is a counter that grows as the screen changes, so comparing two values tells
  // whether anything was written in between.
  const std::uint64_t start = screen.version();
  for (int i = 0; i < 79; ++i) screen.write_char('.');
  screen.write_char('e');
  screen.write_char('n');  // past column 80: a line end first
  screen.line_end();
  screen.place_cursor(3, 3);
  screen.clear();
  EXPECT_EQ(recorder.heard, std::string(79, '.') + "e|n|##");
  EXPECT_GT(screen.version(), start);
}

// A key without a character gives one zero byte, not an empty string. Character 3 and Ctrl-Break
// are handed over like other keys here, while a line entry would end the program on them.
TEST(ScreenModel, WaitKeyGivesTheKeysCharacterWithoutEcho) {
  struct Case {
    Key key;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Key::character('a'), "a"},
      {Key::character(3), "\x03"},
      {Key::of(Key::Code::Enter), "\r"},
      {Key::of(Key::Code::Backspace), "\b"},
      {Key::of(Key::Code::Tab), "\t"},
      {Key::of(Key::Code::Esc), "\x1b"},
      {Key::of(Key::Code::Left), std::string(1, '\0')},
      {Key::of(Key::Code::CtrlBreak), std::string(1, '\0')},
      {Key::of(Key::Code::Other), std::string(1, '\0')},
  };
  KeyConsole k;
  for (const Case& c : cases) k.face.press(c.key);
  k.console.move_cursor(3, 7);
  const std::uint64_t version = k.console.screen().version();
  for (const Case& c : cases) EXPECT_EQ(k.console.wait_key(), c.text);
  // An equal version shows that waiting neither echoed a key nor moved the cursor.
  EXPECT_EQ(k.console.screen().version(), version);
  EXPECT_EQ(error_of([&] { k.console.wait_key(); }), err::kInputPastEnd);
}

}  // namespace
}  // namespace mapdb
