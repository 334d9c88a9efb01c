// The Windows console's key events as keys: the same table whichever system runs it.

#include "services/console/console_key_events.h"

#include <gtest/gtest.h>

#include <optional>

namespace mapdb {
namespace {

using Code = Key::Code;

constexpr std::uint32_t kCtrl = kLeftCtrlPressed;
constexpr std::uint32_t kAlt = kLeftAltPressed;
constexpr std::uint32_t kAltGr = kRightAltPressed | kLeftCtrlPressed;

TEST(ConsoleKeyEvents, EditingKeysCharactersAndBreaks) {
  struct Case {
    const char* what;
    ConsoleKeyEvent event;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {"Enter", {true, 0x0d, u'\r', 0}, Key::of(Code::Enter)},
      {"Backspace", {true, 0x08, u'\b', 0}, Key::of(Code::Backspace)},
      {"Tab", {true, 0x09, u'\t', 0}, Key::of(Code::Tab)},
      {"Esc", {true, 0x1b, 0x1b, 0}, Key::of(Code::Esc)},
      {"Ins", {true, 0x2d, 0, 0}, Key::of(Code::Ins)},
      {"Del", {true, 0x2e, 0, 0}, Key::of(Code::Del)},
      {"Home", {true, 0x24, 0, 0}, Key::of(Code::Home)},
      {"End", {true, 0x23, 0, 0}, Key::of(Code::End)},
      {"Ctrl-End", {true, 0x23, 0, kCtrl}, Key::of(Code::CtrlEnd)},
      {"Left", {true, 0x25, 0, 0}, Key::of(Code::Left)},
      {"Ctrl-Left", {true, 0x25, 0, kCtrl}, Key::of(Code::CtrlLeft)},
      {"Right", {true, 0x27, 0, 0}, Key::of(Code::Right)},
      {"Ctrl-Right", {true, 0x27, 0, kRightCtrlPressed}, Key::of(Code::CtrlRight)},
      {"Up", {true, 0x26, 0, 0}, Key::of(Code::Other)},
      {"F1", {true, 0x70, 0, 0}, Key::of(Code::Other)},
      // Number-pad digits with Num Lock on type digits; off, they are the editing keys.
      {"pad 7, Num Lock on", {true, 0x67, u'7', 0}, Key::character('7')},
      {"pad 7, Num Lock off", {true, 0x24, 0, 0}, Key::of(Code::Home)},
      {"pad Del, Num Lock on", {true, 0x2e, u'.', 0}, Key::character('.')},
      {"Ctrl-C", {true, 'C', 3, kCtrl}, Key::character(kCtrlC)},
      {"Ctrl-Break", {true, 0x03, 0, kCtrl}, Key::of(Code::CtrlBreak)},
      {"letter", {true, 'A', u'a', 0}, Key::character('a')},
      {"shifted", {true, 'A', u'A', 0x10}, Key::character('A')},
      // A character the PC glyphs show is its byte; one they do not show is refused.
      {"e acute", {true, 0xde, u'\u00e9', 0}, Key::character(0x82)},
      {"AltGr @", {true, 'Q', u'@', kAltGr}, Key::character('@')},
      {"euro", {true, 'E', u'\u20ac', kAltGr}, Key::of(Code::NoGlyph)},
      {"Alt+letter", {true, 'X', u'x', kAlt}, Key::of(Code::Other)},
      // Releases and modifiers give no key; Alt and pad digits give theirs on Alt's release.
      {"release", {false, 'A', u'a', 0}, std::nullopt},
      {"Shift", {true, 0x10, 0, 0}, std::nullopt},
      {"Ctrl", {true, 0x11, 0, kCtrl}, std::nullopt},
      {"Alt 0233", {false, 0x12, u'\u00e9', 0}, Key::character(0x82)},
      // A character beyond 16 bits: no key for its first half, one refused for the second.
      {"high surrogate", {true, 0, 0xd83d, 0}, std::nullopt},
      {"low surrogate", {true, 0, 0xde00, 0}, Key::of(Code::NoGlyph)},
  };
  for (const Case& c : cases) {
    const std::optional<Key> key = key_of_console_event(c.event);
    EXPECT_EQ(key.has_value(), c.key.has_value()) << c.what;
    if (key && c.key) {
      EXPECT_EQ(key->code, c.key->code) << c.what;
      EXPECT_EQ(key->ch, c.key->ch) << c.what;
    }
  }
}

}  // namespace
}  // namespace mapdb
