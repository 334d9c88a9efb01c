#pragma once
// The line editor: the reply line of a prompted entry typed at the keyboard, with the editing
// keys, shown on the screen as it is typed.

#include <string>

namespace mapdb {

class ConsoleFace;
class ScreenModel;

// Edits one reply line from the face's keys, starting at the cursor; Enter ends it. A break
// key ends the program (see end_entry_with_break).
std::string edit_line(ConsoleFace& face, ScreenModel& screen);

// Ends a reply with "*Break*" at the cursor, shown at once, and ends the program as a break
// does (ProgramStop for SIGINT).
[[noreturn]] void end_entry_with_break(ConsoleFace& face, ScreenModel& screen);

}  // namespace mapdb
