// Breaks and stops on Windows: the console's control events stand for the signals. Ctrl-C and
// Ctrl-Break are noted as SIGINT, the close of the console window, a log-off or a shutdown as
// SIGTERM. The handler runs on a thread of its own: it sets the note and the stop event, and
// cancels a read the program's thread is blocked in, so the note is seen at once.

#include <windows.h>

#include <csignal>
#include <cstdio>

#include "services/errors/stop_signals.h"
#include "services/errors/win32_stop_event.h"

namespace mapdb {
namespace {

constexpr DWORD kCloseGraceMs = 4000;  // the system ends the process soon after a close event

volatile std::sig_atomic_t pending_signal = 0;
HANDLE stop_set = nullptr;
HANDLE program_thread = nullptr;

void note(int signal) noexcept {
  pending_signal = signal;
  if (stop_set != nullptr) SetEvent(stop_set);
  if (program_thread != nullptr) CancelSynchronousIo(program_thread);
}

}  // namespace

BOOL WINAPI note_control_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      note(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      note(SIGTERM);
      // The process ends when this returns: the program's thread gets the time to close the
      // data base first, and ends the process itself.
      Sleep(kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

void install_stop_handlers() {
  if (stop_set == nullptr) stop_set = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (program_thread == nullptr) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &program_thread,
                    0, FALSE, DUPLICATE_SAME_ACCESS);
  }
  SetConsoleCtrlHandler(note_control_event, TRUE);
}

void restore_default_handlers() {
  SetConsoleCtrlHandler(note_control_event, FALSE);
}

void end_by_signal(int signal) {
  restore_default_handlers();
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(128 + signal));
}

HANDLE stop_event() noexcept {
  return stop_set;
}

int pending_stop_signal() noexcept {
  return pending_signal;
}

void clear_pending_stop() noexcept {
  pending_signal = 0;
  if (stop_set != nullptr) ResetEvent(stop_set);
}

void note_stop_signal(int signal) noexcept {
  pending_signal = signal;
  if (stop_set != nullptr) SetEvent(stop_set);
}

}  // namespace mapdb
