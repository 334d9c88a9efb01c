#pragma once
// Breaks and stop signals. The handlers for SIGINT, SIGTERM and SIGHUP only note the signal;
// the key waits, the line reads and the point loop look at the note and end the run through
// the same path as a break typed at the keyboard.

#include <csignal>

namespace mapdb {

// The signals whose handlers note a stop. Windows has no SIGHUP: the close of the console
// window is noted as SIGTERM, a Ctrl-C or Ctrl-Break as SIGINT.
#ifdef SIGHUP
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#else
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM};
#endif

// Thrown to end the run after a break (signal SIGINT, typed or sent) or after SIGTERM or
// SIGHUP. Everything an end does is done on the way out; then the signal is raised again.
struct ProgramStop {
  int signal;
  bool break_shown = false;  // "*Break*" is already on the screen
};

// Installs the handlers (and ignores SIGPIPE); the first thing a program does.
void install_stop_handlers();
// Gives the system its default actions back.
void restore_default_handlers();
// Ends the process as the signal does by default, so the caller sees it ended by the signal
// (where a system has no such ending, with the exit code 128 + the signal's number).
[[noreturn]] void end_by_signal(int signal);
// The signal noted by a handler, or 0.
int pending_stop_signal() noexcept;
// Throws ProgramStop when a signal has been noted.
inline void check_stop() {
  if (const int signal = pending_stop_signal()) throw ProgramStop{signal};
}

// Forgets a noted signal (tests).
void clear_pending_stop() noexcept;
// Notes a signal as the handlers do (tests, and a face that reads a break key).
void note_stop_signal(int signal) noexcept;

}  // namespace mapdb
