// The guard of --fix's part file on Windows: a Ctrl-C, a Ctrl-Break or the close of the console
// window removes the file, then the system's own handling ends the program as it would have.
// The handler runs on a thread of its own; the name is made ready before it can run.

#include <windows.h>

#include <string>

#include "points/part_file_guard.h"
#include "services/files/win32_names.h"

namespace mapdb {
namespace {

std::wstring part_name;
volatile LONG part_armed = 0;

BOOL WINAPI remove_part_and_stop(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Removed once its last handle is closed, which the end of the program does.
      if (InterlockedExchange(&part_armed, 0) != 0) DeleteFileW(part_name.c_str());
      break;
    default:
      break;
  }
  return FALSE;  // the next handler, in the end the system's, ends the program
}

}  // namespace

void PartFileGuard::arm(const std::string& name) {
  part_name = wide_file_name(name);
  if (part_name.empty()) return;
  InterlockedExchange(&part_armed, 1);
  SetConsoleCtrlHandler(remove_part_and_stop, TRUE);
  armed_ = true;
}

void PartFileGuard::disarm() noexcept {
  InterlockedExchange(&part_armed, 0);
}

PartFileGuard::~PartFileGuard() {
  InterlockedExchange(&part_armed, 0);
  if (armed_) SetConsoleCtrlHandler(remove_part_and_stop, FALSE);
}

}  // namespace mapdb
