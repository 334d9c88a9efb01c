// The key decoder from byte tables: every editing key in the forms the common terminals send,
// sequences split across reads, sequences no key table knows, Alt+keys, a lone Esc, and bytes
// that decode to no character; and typed characters as the keys of line entry.

#include "services/console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mapdb {
namespace {

using Code = Key::Code;

constexpr Key key(Code code) {
  return Key::of(code);
}
constexpr Key ch(unsigned char c) {
  return Key::character(c);
}

// Every key the decoder gives for the bytes, fed at once, with the wait for more run out.
std::vector<Key> decode(const std::string& bytes, KeyDecoder decoder = KeyDecoder()) {
  decoder.feed(bytes, 0);
  std::vector<Key> keys;
  while (std::optional<Key> k = decoder.next(kSequenceWaitMs)) keys.push_back(*k);
  return keys;
}

struct Case {
  std::string bytes;
  std::vector<Key> keys;
};

void expect_cases(const std::vector<Case>& cases, const KeyDecoder& decoder = KeyDecoder()) {
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes, decoder), c.keys) << c.bytes.substr(1);
}

TEST(KeyDecoder, EditingKeysInTheFormsOfEveryCommonTerminal) {
  expect_cases({
      // xterm, tmux, screen: normal and application cursor keys.
      {"\x1b[D", {key(Code::Left)}},
      {"\x1b[C", {key(Code::Right)}},
      {"\x1bOD", {key(Code::Left)}},
      {"\x1bOC", {key(Code::Right)}},
      {"\x1b[H", {key(Code::Home)}},
      {"\x1b[F", {key(Code::End)}},
      {"\x1bOH", {key(Code::Home)}},
      {"\x1bOF", {key(Code::End)}},
      {"\x1b[A", {key(Code::Other)}},
      {"\x1bOB", {key(Code::Other)}},
      // With modifier parameters: Ctrl (5), Ctrl+Shift (6), Ctrl+Alt (7); Shift (2) alone
      // is the plain key.
      {"\x1b[1;5D", {key(Code::CtrlLeft)}},
      {"\x1b[1;5C", {key(Code::CtrlRight)}},
      {"\x1b[1;5F", {key(Code::CtrlEnd)}},
      {"\x1b[1;6D", {key(Code::CtrlLeft)}},
      {"\x1b[1;7C", {key(Code::CtrlRight)}},
      {"\x1b[1;2D", {key(Code::Left)}},
      {"\x1b[1;3F", {key(Code::End)}},
      {"\x1b[5D", {key(Code::CtrlLeft)}},
      {"\x1bO5C", {key(Code::CtrlRight)}},
      {"\x1bO1;5D", {key(Code::CtrlLeft)}},
      {"\x1b[4;5~", {key(Code::CtrlEnd)}},
      {"\x1b[8;5~", {key(Code::CtrlEnd)}},
      // VT220, screen, tmux, the Linux console: ESC [ n ~.
      {"\x1b[1~", {key(Code::Home)}},
      {"\x1b[2~", {key(Code::Ins)}},
      {"\x1b[3~", {key(Code::Del)}},
      {"\x1b[4~", {key(Code::End)}},
      {"\x1b[3;5~", {key(Code::Del)}},
      {"\x1b[5~", {key(Code::Other)}},
      {"\x1b[15~", {key(Code::Other)}},
      // rxvt.
      {"\x1b[7~", {key(Code::Home)}},
      {"\x1b[8~", {key(Code::End)}},
      {"\x1b[8^", {key(Code::CtrlEnd)}},
      {"\x1b[7^", {key(Code::Home)}},
      {"\x1b[3$", {key(Code::Del)}},
      {"\x1bOd", {key(Code::CtrlLeft)}},
      {"\x1bOc", {key(Code::CtrlRight)}},
      {"\x1b[d", {key(Code::Left)}},
      // Function keys: xterm/VT100 F1..F4, the Linux console's F1..F5.
      {"\x1bOP", {key(Code::Other)}},
      {"\x1b[[A", {key(Code::Other)}},
      {"\x1b[[E", {key(Code::Other)}},
      // The keypad in application mode.
      {"\x1bOM", {key(Code::Enter)}},
      // A mouse report is no key, whatever its three bytes are.
      {"\x1b[M #!", {key(Code::Other)}},
      {"\x1b[M\r\r\rx", {key(Code::Other), ch('x')}},
      // In UTF-8 form (mode 1005) values past 95 take two bytes; a lone byte of the high half
      // stays one value.
      {"\x1b[M \xc2\xa0\xc3\x80x", {key(Code::Other), ch('x')}},
      {"\x1b[M\xc2\x80!\xdf\xbfx", {key(Code::Other), ch('x')}},
      {"\x1b[M \xe0\xc2x", {key(Code::Other), ch('x')}},
      {"\x1bOp\x1bOy\x1bOn", {ch('0'), ch('9'), ch('.')}},
      // Single bytes.
      {"\r", {key(Code::Enter)}},
      {"\n", {key(Code::Enter)}},
      {"\x7f", {key(Code::Backspace)}},
      {"\b", {key(Code::Backspace)}},
      {"\t", {key(Code::Tab)}},
      {"\x03", {ch(3)}},
  });
}

TEST(KeyDecoder, SequencesNoTableKnowsAndAltKeysAreSwallowedWhole) {
  expect_cases({
      {"a\x1b[1;5Zb", {ch('a'), key(Code::Other), ch('b')}},
      {"\x1b[?1;2c", {key(Code::Other)}},           // a terminal's answer to a query
      {"\x1b[200~x", {key(Code::Other), ch('x')}},  // the start of a paste
      {"\x1b[1 q", {key(Code::Other)}},
      {"\x1bOx", {ch('8')}},
      {"\x1bx", {key(Code::Other)}},  // Alt+x
      {"\x1b"
       "X7",
       {key(Code::Other), ch('7')}},
      {"\x1b\x7f", {key(Code::Other)}},  // Alt+Backspace
      {"\x1b\xc3\xa9"
       "A",
       {key(Code::Other), ch('A')}},  // Alt+e-acute
      {"\x1b[", {key(Code::Other)}},  // Alt+[ , nothing after
      {"\x1bO", {key(Code::Other)}},
      {"\x1b[1;5", {key(Code::Other)}},  // cut off for good: no tail is typed
      // A control byte breaks a sequence off and is a key of its own.
      {"\x1b[1\r", {key(Code::Other), key(Code::Enter)}},
      {std::string("\x1b[") + std::string(300, '1') + "D", {key(Code::Other)}},
  });
}

TEST(KeyDecoder, LoneEscIsEsc) {
  expect_cases({
      {"\x1b", {key(Code::Esc)}},
      {"\x1b\x1b", {key(Code::Esc), key(Code::Esc)}},
      {"\x1b\r", {key(Code::Esc), key(Code::Enter)}},
      {"\x1b\x1b[D", {key(Code::Esc), key(Code::Left)}},
  });
}

TEST(KeyDecoder, WaitsForTheRestOfASplitSequenceAndNoLonger) {
  KeyDecoder decoder;
  decoder.feed("a\x1b", 0);
  EXPECT_EQ(decoder.next(0), ch('a'));
  EXPECT_EQ(decoder.next(40), std::nullopt);
  EXPECT_EQ(decoder.deadline(), kSequenceWaitMs);
  decoder.feed("[", 40);  // 40 ms between the bytes of Left
  EXPECT_EQ(decoder.next(130), std::nullopt);
  decoder.feed("D", 130);
  EXPECT_EQ(decoder.next(130), key(Code::Left));
  EXPECT_EQ(decoder.deadline(), std::nullopt);

  // Each byte in a read of its own.
  for (const std::string bytes : {"\x1b[1;5D", "\x1b[3~", "\x1bOd", "\xc3\xa9"}) {
    KeyDecoder split;
    std::optional<Key> got;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      EXPECT_EQ(got, std::nullopt);
      split.feed(bytes.substr(i, 1), static_cast<std::int64_t>(i) * 60);
      got = split.next(static_cast<std::int64_t>(i) * 60 + 59);
    }
    EXPECT_NE(got, std::nullopt) << bytes.substr(1);
    EXPECT_NE(got, key(Code::Other)) << bytes.substr(1);
  }

  // Esc, and nothing more within the wait: Esc, and what comes later is a key of its own.
  KeyDecoder esc;
  esc.feed("\x1b", 0);
  EXPECT_EQ(esc.next(kSequenceWaitMs - 1), std::nullopt);
  EXPECT_EQ(esc.next(kSequenceWaitMs), key(Code::Esc));
  esc.feed("[", 500);
  EXPECT_EQ(esc.next(500), ch('['));
}

TEST(KeyDecoder, TerminalKeyStringsComeFirstAndLongerOnesAreWaitedFor) {
  // The keypad's corners as xterm's and vt100's descriptions name them (ka1, kc1): in the
  // keypad's application mode they are its digits 7, 1 and 0, which type digits.
  const KeyDecoder decoder(KeyCharset::Utf8, {{"\x1b[Z", Code::Home},
                                              {"\x1bOe", Code::End},
                                              {"\x1b[11^", Code::CtrlEnd},
                                              {"\x1bOw", Code::Home},
                                              {"\x1bOq", Code::End},
                                              {"\x1bOp", Code::End},
                                              {"\x7f", Code::Del}});  // single bytes stay
  expect_cases({{"\x1b[Z", {key(Code::Home)}},
                {"\x1bOe", {key(Code::End)}},
                {"\x1b[11^", {key(Code::CtrlEnd)}},
                {"\x1bOw\x1bOq\x1bOp\x1bOy", {ch('7'), ch('1'), ch('0'), ch('9')}},
                {"\x1b[D", {key(Code::Left)}},
                {"\x7f", {key(Code::Backspace)}}},
               decoder);
  KeyDecoder waiting(KeyCharset::Utf8, {{"\x1b[1;9X", Code::Ins}});
  waiting.feed("\x1b[1;9", 0);
  EXPECT_EQ(waiting.next(50), std::nullopt);
}

TEST(KeyDecoder, OneUndecodableByteIsOneDroppedKey) {
  expect_cases({
      {"A\xc3\xa9"
       "BZ",
       {ch('A'), ch(0x82), ch('B'), ch('Z')}},
      {"A\xe9"
       "BZ",
       {ch('A'), key(Code::Other), ch('B'), ch('Z')}},
      {"A\xc3"
       "BZ",
       {ch('A'), key(Code::Other), ch('B'), ch('Z')}},
      {"\xe2\x82\xac!", {key(Code::NoGlyph), ch('!')}},  // characters with no PC glyph
      {"\xe4\xb8\xad", {key(Code::NoGlyph)}},
      {"\xed\xa0\x80", {key(Code::Other), key(Code::Other), key(Code::Other)}},
      {"\xff\xfe"
       "a",
       {key(Code::Other), key(Code::Other), ch('a')}},
      {"a\xc3", {ch('a'), key(Code::Other)}},  // cut off at the end
  });
  HighByteKeys latin{};
  latin.fill(key(Code::Other));
  latin[0xe9 - 0x80] = ch(0x82);
  expect_cases({{"A\xe9"
                 "B",
                 {ch('A'), ch(0x82), ch('B')}},
                {"A\xc3\xa9"
                 "BZ",
                 {ch('A'), key(Code::Other), key(Code::Other), ch('B'), ch('Z')}}},
               KeyDecoder(KeyCharset::SingleByte, {}, latin));
}

TEST(KeyDecoder, ReplyLinesLoseTheirEscapeSequencesOnly) {
  EXPECT_EQ(without_escape_sequences("AB\x1b[DC\x1b[1;5D\x1bOD\x1bxD\tE\x1b"), "ABCD\tE");
  EXPECT_EQ(without_escape_sequences("\x1b[1;5"), "");
  EXPECT_EQ(without_escape_sequences("a,b \"c\"\x03\x7f"), "a,b \"c\"\x03\x7f");
}

TEST(KeyDecoder, TypedCharactersBecomeEditingKeysOrCharacters) {
  struct Case {
    char32_t typed;
    Key key;
  };
  const std::vector<Case> cases = {
      {U'\r', Key::of(Key::Code::Enter)},
      {U'\n', Key::of(Key::Code::Enter)},
      {0x7f, Key::of(Key::Code::Backspace)},
      {U'\b', Key::of(Key::Code::Backspace)},
      {U'\t', Key::of(Key::Code::Tab)},
      {0x1b, Key::of(Key::Code::Esc)},
      {0x03, Key::character(3)},
      {0x01, Key::of(Key::Code::Other)},
      {U'a', Key::character('a')},
      {U' ', Key::character(' ')},
      {U'\u00E9', Key::character(0x82)},
      {U'\u20AC', Key::of(Key::Code::NoGlyph)},
      {0x0c, Key::of(Key::Code::Redraw)},
      {0x1a, Key::of(Key::Code::Suspend)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_typed_char(c.typed), c.key) << static_cast<unsigned>(c.typed);
  }
}

}  // namespace
}  // namespace mapdb
