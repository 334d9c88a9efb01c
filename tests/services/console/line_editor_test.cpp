/*
 * Scripts keys into a KeyConsole, runs the console's line entry on them and checks what comes out:
 * the reply, the screen cells, the cursor and the number of bells. The keys have to be queued
 * before line_entry is called, because the call takes them one after another until Enter or a
 * break key ends it. Most tests look at both the reply and the screen, since an edit must change
 * the two alike. In this file face.type with false leaves the entry open for more keys, while
 * without it the text is followed by Enter.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "services/console/console.h"
#include "services/console/key.h"
#include "services/errors/stop_signals.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_face.h"

namespace mapdb {
namespace {

using testing::KeyConsole;
using testing::trimmed_row;
using Code = Key::Code;

// A key script: characters of a text, or one editing key.
struct Keys {
  std::vector<Key> keys;
  Keys& type(std::string_view text) {
    // The cast keeps bytes of 0x80 and above from turning negative where char is signed.
    for (char ch : text) keys.push_back(Key::character(static_cast<unsigned char>(ch)));
    return *this;
  }
  // Returns the script itself, like type, so a case can be written as one chain; press(Code::Ins,
  // 2) is two separate presses, which switch insert on and off again.
  Keys& press(Code code, int times = 1) {
    for (int i = 0; i < times; ++i) keys.push_back(Key::of(code));
    return *this;
  }
};

// The keys stop short of the final Enter, which the test loop adds to every case.
struct EditCase {
  const char* name;
  Keys keys;
  std::string reply;
};

// Insert starts off, Ins toggles it, and cursor movement ends it, while Del, Backspace and Tab
// leave it as it is. In "left ends insert" the cursor goes from b back to a, and X then replaces a
// to give Xbcd; had insert lasted, the reply would be Xabcd.
TEST(LineEditor, EditingKeys) {
  // Tab stops follow each multiple of 8 characters: after "ab" a tab adds 6 blanks so that c is
  // the 9th character, and after c it adds 7 so that d is the 17th. In overwrite mode the blanks
  // replace what they pass over: from b in "abcdefghij" they cover b to h, X takes i, and j stays.
  // In insert mode they push the text to the right instead.
  const EditCase cases[] = {
      {"overwrite at the start", Keys().type("abc").press(Code::Home).type("X"), "Xbc"},
      {"ins inserts", Keys().type("abc").press(Code::Home).press(Code::Ins).type("X"), "Xabc"},
      {"ins toggles back", Keys().type("abc").press(Code::Home).press(Code::Ins, 2).type("X"),
       "Xbc"},
      {"left ends insert",
       Keys()
           .type("abcd")
           .press(Code::Home)
           .press(Code::Right)
           .press(Code::Ins)
           .press(Code::Left)
           .type("X"),
       "Xbcd"},
      {"right ends insert",
       Keys().type("abcd").press(Code::Home).press(Code::Ins).press(Code::Right).type("X"), "aXcd"},
      {"home ends insert",
       Keys().type("abcd").press(Code::Left).press(Code::Ins).press(Code::Home).type("X"), "Xbcd"},
      {"ctrl-left ends insert",
       Keys().type("ab cd").press(Code::Ins).press(Code::CtrlLeft).type("X"), "ab Xd"},
      {"ctrl-right ends insert",
       Keys().type("ab cd").press(Code::Home).press(Code::Ins).press(Code::CtrlRight).type("X"),
       "ab Xd"},
      {"del keeps insert",
       Keys().type("abc").press(Code::Home).press(Code::Ins).press(Code::Del).type("X"), "Xbc"},
      {"backspace keeps insert",
       Keys().type("abc").press(Code::Left).press(Code::Ins).press(Code::Backspace).type("X"),
       "aXc"},
      {"tab keeps insert",
       Keys().type("abc").press(Code::Home).press(Code::Ins).press(Code::Tab).type("X"),
       "        Xabc"},
      {"backspace at the start takes the character under the cursor",
       Keys().type("abc").press(Code::Home).press(Code::Backspace).type("X"), "Xc"},
      {"backspace in an empty entry", Keys().press(Code::Backspace).type("a"), "a"},
      {"del at the end", Keys().type("ab").press(Code::Del), "ab"},
      {"tab to the next multiple of 8",
       Keys().type("ab").press(Code::Tab).type("c").press(Code::Tab).type("d"),
       "ab      c       d"},
      {"tab overwrites",
       Keys().type("abcdefghij").press(Code::Home).press(Code::Right).press(Code::Tab).type("X"),
       "a       Xj"},
      {"words to the left", Keys().type("one, two three").press(Code::CtrlLeft, 2).type("X"),
       "one, Xwo three"},
      {"words to the right",
       Keys().type("one, two three").press(Code::Home).press(Code::CtrlRight).type("X"),
       "one, Xwo three"},
      {"ctrl-right at the last word goes to the end",
       Keys().type("one two").press(Code::Home).press(Code::CtrlRight, 3).type("X"), "one twoX"},
      {"ctrl-end",
       Keys().type("abcdef").press(Code::Home).press(Code::Right, 2).press(Code::CtrlEnd), "ab"},
      {"esc", Keys().type("abc").press(Code::Esc).type("d"), "d"},
      {"enter takes the whole entry", Keys().type("abc").press(Code::Home), "abc"},
      {"keys without a character do nothing", Keys().type("a").press(Code::Other).type("b"), "ab"},
      {"end", Keys().type("abc").press(Code::Home).press(Code::End).type("d"), "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new console for each case keeps the screen, the insert mode and the bell count of one case
    // out of the next.
    KeyConsole k;
    for (const Key& key : c.keys.keys) k.face.press(key);
    k.face.press(Code::Enter);
    EXPECT_EQ(k.console.line_entry(), c.reply);
    // The row is read without its trailing blanks, so those of the reply are cut too. For a reply
    // of blanks alone, find_last_not_of gives npos, and adding 1 wraps it to 0, which erases the
    // whole string.
    EXPECT_EQ(trimmed_row(k.console, 1),
              std::string(c.reply).erase(c.reply.find_last_not_of(' ') + 1));
    // Keys that find nothing to do, such as Del at the end or Backspace in an empty entry, stay
    // silent.
    EXPECT_EQ(k.face.bells(), 0);
  }
}

// Two Dels at the start turn "abcdef" into "cdef", so the text moves two columns left and the two
// cells it leaves behind must be blanked.
TEST(LineEditor, TheScreenFollowsTheEdits) {
  KeyConsole k;
  k.console.write_text("NAME: ");
  k.face.type("abcdef", false);
  k.face.press(Code::Home);
  k.face.press(Code::Del);
  k.face.press(Code::Del);
  k.face.press(Code::Right);
  // The screen as the keyboard waits for the next key.
  k.face.press(Code::Other);
  k.face.press(Code::Enter);
  EXPECT_EQ(k.console.line_entry(), "cdef");
  // The entry starts in column 7 and now ends in column 10; columns 11 and 12 still showed e and f
  // before the deletions.
  EXPECT_EQ(k.console.screen().row_text(1).substr(0, 14), "NAME: cdef    ");
  // Enter leaves the cursor after the entry, wherever it stood in it.
  EXPECT_EQ(k.console.screen().row(), 1);
  // Column 11 is the 6 of the prompt plus the 4 left in the entry, plus 1.
  EXPECT_EQ(k.console.screen().column(), 11);
}

// A key that would make the entry longer than 255 rings and changes nothing, and the keys after it
// work as usual.
TEST(LineEditor, LimitOf255WithTheBell) {
  KeyConsole k;
  k.face.type(std::string(255, 'a'), false);
  k.face.type("b", false);  // one too many
  k.face.press(Code::Home);
  k.face.press(Code::Ins);
  k.face.type("c", false);  // an insert would make 256
  k.face.press(Code::Ins);
  k.face.type("d", false);  // overwriting keeps 255
  k.face.press(Code::End);
  for (int i = 0; i < 5; ++i) k.face.press(Code::Backspace);
  k.face.press(Code::Tab);  // 250 + 6 blanks to column 256: too long
  k.face.type("xyz", false);
  k.face.press(Code::Enter);
  const std::string reply = k.console.line_entry();
  // Five backspaces leave d and 249 letters, 250 in all; the refused tab adds none of its blanks,
  // so xyz follows directly.
  EXPECT_EQ(reply, "d" + std::string(249, 'a') + "xyz");
  // One bell each for the b, the inserted c and the tab.
  EXPECT_EQ(k.face.bells(), 3);
}

// Differs from Code::Other, which is ignored without a bell.
TEST(LineEditor, AKeyWithoutAGlyphRingsAndTypesNothing) {
  KeyConsole k;
  k.face.type("a", false);
  k.face.press(Code::NoGlyph);
  k.face.type("b");
  EXPECT_EQ(k.console.line_entry(), "ab");
  EXPECT_EQ(k.face.bells(), 1);
}

// From column 70 of row 24 only 11 of the 30 characters fit; the other 19 need a new row, which
// the window makes by scrolling once.
TEST(LineEditor, AnEntryOverRowsScrollsTheWindow) {
  KeyConsole k;
  k.console.move_cursor(24, 70);
  const std::string typed = "0123456789ABCDEFGHIJKLMNOPQRST";  // 30 characters
  k.face.type(typed, false);
  k.face.press(Code::Home);
  // The scroll has moved the start of the entry to row 23, so Home has to lead there for the # to
  // replace the 0.
  k.face.type("#", false);
  k.face.press(Code::Other);
  k.face.press(Code::Enter);
  EXPECT_EQ(k.console.line_entry(), "#" + typed.substr(1));
  // One scroll: the first 11 characters moved up with row 24 to row 23.
  EXPECT_EQ(k.console.screen().row_text(23).substr(69), "#123456789A");
  EXPECT_EQ(trimmed_row(k.console, 24), "BCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(k.console.screen().row(), 24);
  EXPECT_EQ(k.console.screen().column(), 20);

  // Erasing blanks the cells the entry covered and scrolls nothing back.
  KeyConsole e;
  // Six characters fit from column 75 and four go to the next row, so Esc has to blank cells on
  // two rows and return to row 23, where the entry now starts.
  e.console.move_cursor(24, 75);
  e.face.type("abcdefghij", false);
  e.face.press(Code::Esc);
  e.face.type("xy", false);
  e.face.press(Code::Enter);
  EXPECT_EQ(e.console.line_entry(), "xy");
  EXPECT_EQ(e.console.screen().row_text(23).substr(74), "xy    ");
  EXPECT_EQ(trimmed_row(e.console, 24), "");
  EXPECT_EQ(e.console.screen().row(), 23);
  EXPECT_EQ(e.console.screen().column(), 77);
}

// Ten characters from column 71 end exactly in column 80. The cursor then rests at 81, and row 2
// is not entered until another character or a line end comes.
TEST(LineEditor, AnEntryThatEndsAtColumn80LeavesTheCursorPastTheRow) {
  KeyConsole k;
  k.console.write_text(std::string(70, '.'));
  k.face.type("0123456789");
  EXPECT_EQ(k.console.line_entry(), "0123456789");
  EXPECT_EQ(k.console.screen().row(), 1);
  EXPECT_EQ(k.console.screen().column(), 81);
  EXPECT_EQ(trimmed_row(k.console, 2), "");
}

// Character 3 and Ctrl-Break have the same effect: a ProgramStop carrying SIGINT leaves
// line_entry.
TEST(LineEditor, BreakKeysEndTheProgram) {
  for (const Key& stop : {Key::character(3), Key::of(Code::CtrlBreak)}) {
    KeyConsole k;
    k.console.write_text("NAME: ");
    k.face.type("abc", false);
    // With the cursor back on the a, a break that printed where it stood would overwrite the
    // entry; *Break* has to come after abc.
    k.face.press(Code::Home);
    k.face.press(stop);
    k.face.type("typed ahead");  // discarded
    try {
      k.console.line_entry();
      ADD_FAILURE() << "no stop";
    } catch (const ProgramStop& s) {
      EXPECT_EQ(s.signal, SIGINT);
    }
    EXPECT_EQ(trimmed_row(k.console, 1), "NAME: abc*Break*");
    EXPECT_EQ(k.face.discards(), 1);
    EXPECT_EQ(k.face.keys_left(), 0u);
  }
}

TEST(LineEditor, TellsTheFaceWhetherItInserts) {
  KeyConsole k;
  k.face.type("ab", false);
  // The face gets one value for each of the nine keys, the mode as it is after that key: false for
  // a and b, then true, true, false, true, false, true for the keys up to the last Ins, and false
  // for Enter.
  for (Code code :
       {Code::Ins, Code::Backspace, Code::Ins, Code::Ins, Code::Left, Code::Ins, Code::Enter}) {
    k.face.press(code);
  }
  k.console.line_entry();
  // Backspace keeps the mode, Left ends it; the entry leaves overwrite mode behind.
  EXPECT_EQ(k.face.insert_modes(),
            (std::vector<bool>{false, false, true, true, false, true, false, true, false}));
}

}  // namespace
}  // namespace mapdb
