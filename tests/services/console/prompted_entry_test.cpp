/*
 * Runs prompted_entry from prompt to parsed values, once with scripted keys on the screen model
 * and once with input lines and a plain output stream. The call shows the prompt, takes a reply
 * and matches it with the form; a reply that does not match brings a message, and the prompt comes
 * again until one does. The replies of a test therefore have to be queued, refused ones first,
 * before the single call. The screen tests then read rows and cursor, and the line mode tests
 * compare the whole output.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "services/console/console.h"
#include "services/errors/runtime_error.h"
#include "services/errors/stop_signals.h"
#include "tests/support/error_of.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_face.h"

namespace mapdb {
namespace {

using testing::error_of;
using testing::KeyConsole;
using testing::LineConsole;
using testing::trimmed_row;

// The messages the screen shows, top to bottom.
std::vector<std::string> messages_on(const Console& console) {
  // Whole rows are compared, so a reply echoed behind its prompt is not taken for a message.
  std::vector<std::string> found;
  for (int row = 1; row <= kWindowRows; ++row) {
    const std::string text = trimmed_row(console, row);
    if (text == "Redo from start" || text == "Overflow" || text == "Type mismatch") {
      found.push_back(text);
    }
  }
  return found;
}

using I = std::int16_t;
// A form lists the kinds of the items in the order the reply must give them, with commas between.
const EntryForm kInteger{ItemKind::Integer16};
const EntryForm kText{ItemKind::Text};
const EntryForm kReal{ItemKind::Real4};
const EntryForm kTwoReals{ItemKind::Real4, ItemKind::Real4};
// Two groups of three numbers and a letter; all eight items must be there, so a reply that stops
// after the seventh is refused as a whole.
const EntryForm kGeoCorner{ItemKind::Real8, ItemKind::Real8, ItemKind::Real8, ItemKind::Text,
                           ItemKind::Real8, ItemKind::Real8, ItemKind::Real8, ItemKind::Text};

// A plain refusal shows one message, "Redo from start"; an overflow or a type mismatch puts its
// own message before it, so one refused reply can add two.
struct EntryCase {
  EntryForm form;
  std::vector<std::string> replies;  // all but the last are refused
  std::vector<ItemValue> values;
  std::vector<std::string> messages;
};

// Unquoted text loses its outer blanks and ends at a comma, so Y,N counts as two items. Quotes
// keep commas and inner blanks, as in "a, b ", but only blanks may follow the closing quote; a
// quote left open runs to the end of the reply.
TEST(PromptedEntry, RepliesAndTheirRefusals) {
  const std::string redo = "Redo from start";
  // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. &HFFFF is read as 16 bits and
  // gives -1. Blanks inside a number are skipped, so "1 2" is 12 for one integer but one item too
  // few for two reals. An empty item counts as 0, while a missing one is refused. 1E39 is beyond
  // the range of a single precision value, about 3.4E38.
  const EntryCase cases[] = {
      {kInteger, {"   "}, {I{0}}, {}},
      {kText, {""}, {std::string()}, {}},
      {kText, {"  Y  "}, {std::string("Y")}, {}},
      {kText, {"Y,N", "\"Y,N\""}, {std::string("Y,N")}, {redo}},
      {kText, {"\"a\" b", " \"a, b \" "}, {std::string("a, b ")}, {redo}},
      {kText, {"\"open"}, {std::string("open")}, {}},
      {kTwoReals, {"1 2", "1,2,3", "1", "1,2,", "3 , -4"}, {3.0f, -4.0f}, {redo, redo, redo, redo}},
      {kTwoReals, {"1,"}, {1.0f, 0.0f}, {}},
      {kInteger, {"2.5"}, {I{2}}, {}},
      {kInteger, {"3.5"}, {I{4}}, {}},
      {kInteger, {"&HFFFF"}, {I{-1}}, {}},
      {kInteger,
       {"40000", "2.5%", "12abc", "1 2"},
       {I{12}},
       {"Overflow", redo, "Type mismatch", redo, redo}},
      {kReal, {"1E39", "1D3"}, {1000.0f}, {"Overflow", redo}},
      {kReal, {"-"}, {0.0f}, {}},
      {kGeoCorner,
       {"45,30,0,N,122,15,0", "45, 30, 0, N, 122, 15, 0, W"},
       {45.0, 30.0, 0.0, std::string("N"), 122.0, 15.0, 0.0, std::string("W")},
       {redo}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replies.back());
    KeyConsole k;
    // Each reply ends with its own Enter. A plain refusal takes three rows, so even four of them
    // and the last reply need only 13, and no message scrolls away before it is read.
    for (const std::string& reply : c.replies) k.face.type(reply);
    EXPECT_EQ(k.console.prompted_entry("? ", c.form), c.values);
    // No key left over means that every reply listed was really asked for.
    EXPECT_EQ(k.face.keys_left(), 0u);
    EXPECT_EQ(messages_on(k.console), c.messages);
  }
}

// Enter ends the row of the reply and a second line end leaves row 3 empty before the message; the
// prompt then follows on the very next row.
TEST(PromptedEntry, ScreenAfterRedoFromStart) {
  KeyConsole k;
  k.console.write_text("HEADING");
  k.console.line_end();
  k.face.type("Y,N");
  k.face.type("Y");
  EXPECT_EQ(k.console.prompted_entry("ANOTHER FILE?(Y/N) ", kText),
            std::vector<ItemValue>{std::string("Y")});
  EXPECT_EQ(trimmed_row(k.console, 2), "ANOTHER FILE?(Y/N) Y,N");
  EXPECT_EQ(trimmed_row(k.console, 3), "");
  EXPECT_EQ(trimmed_row(k.console, 4), "Redo from start");
  EXPECT_EQ(trimmed_row(k.console, 5), "ANOTHER FILE?(Y/N) Y");
  EXPECT_EQ(k.console.screen().row(), 6);
  EXPECT_EQ(k.console.screen().column(), 1);
}

// 40000 is above 32767, the largest 16-bit integer. The extra message moves the new prompt one row
// further down than a plain refusal does.
TEST(PromptedEntry, ScreenAfterOverflow) {
  KeyConsole k;
  k.face.type("40000");
  k.face.type("7");
  EXPECT_EQ(k.console.prompted_entry("TYPE: ", kInteger), std::vector<ItemValue>{I{7}});
  EXPECT_EQ(trimmed_row(k.console, 1), "TYPE: 40000");
  EXPECT_EQ(trimmed_row(k.console, 2), "");
  EXPECT_EQ(trimmed_row(k.console, 3), "Overflow");
  EXPECT_EQ(trimmed_row(k.console, 4), "Redo from start");
  EXPECT_EQ(trimmed_row(k.console, 5), "TYPE: 7");
  EXPECT_EQ(k.console.screen().row(), 6);
}

// The prompt is not kept together as a printed item would be: six of its ten characters fill
// columns 75 to 80, four go on to row 4, and the reply follows them.
TEST(PromptedEntry, ThePromptWrapsWithoutALineEndBeforeIt) {
  KeyConsole k;
  k.console.move_cursor(3, 75);
  k.face.type("5");
  EXPECT_EQ(k.console.prompted_entry("ABCDEFGHIJ", kInteger), std::vector<ItemValue>{I{5}});
  EXPECT_EQ(k.console.screen().row_text(3).substr(74), "ABCDEF");
  EXPECT_EQ(trimmed_row(k.console, 4), "GHIJ5");
  EXPECT_EQ(k.console.screen().row(), 5);
}

// The 6 characters of the prompt and 74 of the reply end in column 80, with the cursor waiting
// past the row. Enter must use that one line end and not add an empty row.
TEST(PromptedEntry, AReplyFillingTheRowMakesOneLineEnd) {
  KeyConsole k;
  k.face.type(std::string(74, 'x'));
  k.console.prompted_entry("NAME: ", kText);
  EXPECT_EQ(k.console.screen().row(), 2);
  EXPECT_EQ(k.console.screen().column(), 1);
}

// The x is refused for an integer, so the error comes from the second request, which finds no
// keys.
TEST(PromptedEntry, TheKeyboardRunningDryIsInputPastEnd) {
  KeyConsole k;
  k.face.type("x");
  EXPECT_EQ(error_of([&] { k.console.prompted_entry("N: ", kInteger); }), err::kInputPastEnd);
}

struct TranscriptCase {
  const char* name;
  std::string input;
  EntryForm form;
  std::vector<ItemValue> values;
  std::string output;
};

// The output holds the prompt, the echoed reply and the messages. A last line without a line feed
// still counts as a reply, like the 7 in the overflow case.
TEST(PromptedEntryLineMode, Transcripts) {
  const TranscriptCase cases[] = {
      {"echo and line end", "12\n", kInteger, {I{12}}, "N: 12\n"},
      {"cr before the line feed", "Y\r\n", kText, {std::string("Y")}, "N: Y\n"},
      {"bytes taken literally", "a\tb\x1b\n", kText, {std::string("a\tb\x1b")}, "N: a\tb\x1b\n"},
      {"redo", "1,2\n5\n", kInteger, {I{5}}, "N: 1,2\n\nRedo from start\nN: 5\n"},
      {"overflow", "40000\n7", kInteger, {I{7}}, "N: 40000\n\nOverflow\nRedo from start\nN: 7\n"},
      {"type mismatch",
       "1.5%\n1%\n",
       kInteger,
       {I{1}},
       "N: 1.5%\n\nType mismatch\nRedo from start\nN: 1%\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineConsole l(c.input);
    EXPECT_EQ(l.console.prompted_entry("N: ", c.form), c.values);
    // Output may still be pending after the call, so it is flushed before the stream is compared.
    l.console.flush();
    EXPECT_EQ(l.io.output(), c.output);
  }
}

// Of 300 characters the first 255 are kept and echoed, and the rest are dropped without a message.
TEST(PromptedEntryLineMode, ALongLineKeeps255Characters) {
  std::string line;
  for (int i = 0; i < 300; ++i) line.push_back(static_cast<char>('a' + i % 26));
  LineConsole l(line + "\n");
  const std::vector<ItemValue> values = l.console.prompted_entry("T: ", kText);
  EXPECT_EQ(values, std::vector<ItemValue>{line.substr(0, 255)});
  l.console.flush();
  // The echo wraps after column 80 like any output.
  const std::string shown = "T: " + line.substr(0, 255);
  std::string expected;
  // With the prompt, 258 characters are shown, so new lines come before those at index 80, 160 and
  // 240, and the last row holds 18.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0 && i % 80 == 0) expected += '\n';
    expected += shown[i];
  }
  EXPECT_EQ(l.io.output(), expected + "\n");
}

TEST(PromptedEntryLineMode, Byte3IsABreak) {
  // The literal is split because c and d are hex digits and would otherwise become part of the
  // \x03 escape.
  LineConsole l(
      "ab\x03"
      "cd\nmore\n");
  try {
    l.console.prompted_entry("T: ", kText);
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& s) {
    EXPECT_EQ(s.signal, SIGINT);
  }
  // Nothing after byte 3 is echoed, and the text is already in the stream without a flush by the
  // test.
  EXPECT_EQ(l.io.output(), "T: ab*Break*");
}

// The second input is a refused reply, so there the input ends at the repeated prompt.
TEST(PromptedEntryLineMode, EndOfInputIsInputPastEnd) {
  for (const char* input : {"", "1,2\n"}) {
    SCOPED_TRACE(input);
    LineConsole l(input);
    EXPECT_EQ(error_of([&] { l.console.prompted_entry("N: ", kInteger); }), err::kInputPastEnd);
  }
}

}  // namespace
}  // namespace mapdb
