#include "services/console/console_key_events.h"

#include "services/console/key_decoder.h"

namespace mapdb {
namespace {

// The virtual-key codes of the system's headers.
enum VirtualKey : std::uint16_t {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0d,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,    // Alt
  kVkCancel = 0x03,  // Ctrl-Break
  kVkPause = 0x13,
  kVkCapital = 0x14,
  kVkEscape = 0x1b,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkRight = 0x27,
  kVkInsert = 0x2d,
  kVkDelete = 0x2e,
  kVkLeftWindows = 0x5b,
  kVkRightWindows = 0x5c,
  kVkNumLock = 0x90,
  kVkScroll = 0x91,
};

bool is_modifier(std::uint16_t key) noexcept {
  switch (key) {
    case kVkShift:
    case kVkControl:
    case kVkMenu:
    case kVkCapital:
    case kVkNumLock:
    case kVkScroll:
    case kVkLeftWindows:
    case kVkRightWindows:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<Key> key_of_console_event(const ConsoleKeyEvent& event) noexcept {
  if (!event.down) {
    // Alt and number-pad digits: the character comes with Alt's release.
    if (event.virtual_key == kVkMenu && event.ch != 0) return decode_typed_char(event.ch);
    return std::nullopt;
  }
  if (is_modifier(event.virtual_key)) return std::nullopt;
  const bool ctrl = (event.control_state & (kLeftCtrlPressed | kRightCtrlPressed)) != 0;
  // AltGr is reported as the right Alt with the left Ctrl: it types characters.
  const bool alt_gr = (event.control_state & kRightAltPressed) != 0 &&
                      (event.control_state & kLeftCtrlPressed) != 0;
  const bool alt = (event.control_state & (kLeftAltPressed | kRightAltPressed)) != 0 && !alt_gr;
  switch (event.virtual_key) {
    case kVkReturn:
      return Key::of(Key::Code::Enter);
    case kVkBack:
      return Key::of(Key::Code::Backspace);
    case kVkTab:
      return Key::of(Key::Code::Tab);
    case kVkEscape:
      return Key::of(Key::Code::Esc);
    case kVkInsert:
      if (event.ch == 0) return Key::of(Key::Code::Ins);
      break;
    case kVkDelete:
      if (event.ch == 0) return Key::of(Key::Code::Del);
      break;
    case kVkHome:
      if (event.ch == 0) return Key::of(Key::Code::Home);
      break;
    case kVkEnd:
      if (event.ch == 0) return Key::of(ctrl ? Key::Code::CtrlEnd : Key::Code::End);
      break;
    case kVkLeft:
      if (event.ch == 0) return Key::of(ctrl ? Key::Code::CtrlLeft : Key::Code::Left);
      break;
    case kVkRight:
      if (event.ch == 0) return Key::of(ctrl ? Key::Code::CtrlRight : Key::Code::Right);
      break;
    case kVkCancel:
      return Key::of(Key::Code::CtrlBreak);
    case kVkPause:
      if (ctrl) return Key::of(Key::Code::CtrlBreak);
      break;
    default:
      break;
  }
  if (alt) return Key::of(Key::Code::Other);
  if (event.ch == 0) return Key::of(Key::Code::Other);
  // A character beyond 16 bits comes as two halves: the first is held back, the second is a
  // character no screen glyph shows.
  if (event.ch >= 0xd800 && event.ch <= 0xdbff) return std::nullopt;
  if (event.ch >= 0xdc00 && event.ch <= 0xdfff) return Key::of(Key::Code::NoGlyph);
  return decode_typed_char(event.ch);
}

}  // namespace mapdb
