#pragma once
// The key events of the Windows console as keys of line entry. Pure: the event's fields are
// handed in, so the table of keys is tested on every system.

#include <cstdint>
#include <optional>

#include "services/console/key.h"

namespace mapdb {

// The fields of a console key event that decide the key.
struct ConsoleKeyEvent {
  bool down = true;
  std::uint16_t virtual_key = 0;
  char16_t ch = 0;  // the UTF-16 unit the key typed, 0 for none
  std::uint32_t control_state = 0;
};

// Console control-key state bits.
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004;
inline constexpr std::uint32_t kLeftCtrlPressed = 0x0008;

// The key of an event; nothing for releases, the modifier keys themselves, the first half of a
// character beyond 16 bits and Alt held with a key (as a terminal swallows Alt+key). A
// character typed as Alt and digits on the number pad comes with the release of Alt.
std::optional<Key> key_of_console_event(const ConsoleKeyEvent& event) noexcept;

}  // namespace mapdb
