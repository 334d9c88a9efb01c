#pragma once
// On Windows a console control event (Ctrl-C, Ctrl-Break, the window closed) comes on a thread
// of its own and interrupts no wait: the waits of the console look at this event as well.

#include <windows.h>

namespace mapdb {

// Set (manual reset) from the moment a stop is noted; null before install_stop_handlers.
HANDLE stop_event() noexcept;

// The handler of the console's control events that install_stop_handlers installs (tests
// call it where the console cannot send the events).
BOOL WINAPI note_control_event(DWORD event);

}  // namespace mapdb
