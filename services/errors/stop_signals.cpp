#include "services/errors/stop_signals.h"

#include <unistd.h>

#include <csignal>

namespace mapdb {
namespace {

volatile std::sig_atomic_t pending_signal = 0;

extern "C" void note_signal(int signal) {
  pending_signal = signal;
}

void install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking read returns so the note is seen
  sigaction(signal, &action, nullptr);
}

}  // namespace

void install_stop_handlers() {
  for (int signal : kStopSignals) install(signal, note_signal);
  install(SIGPIPE, SIG_IGN);
  // Over the file size limit a write fails with EFBIG (a full disk) instead of killing the
  // program before it can write the header that counts what is on disk.
  install(SIGXFSZ, SIG_IGN);
}

void restore_default_handlers() {
  for (int signal : kStopSignals) install(signal, SIG_DFL);
  install(SIGPIPE, SIG_DFL);
  install(SIGXFSZ, SIG_DFL);
}

void end_by_signal(int signal) {
  restore_default_handlers();
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  std::raise(signal);
  _exit(128 + signal);
}

int pending_stop_signal() noexcept {
  return pending_signal;
}

void clear_pending_stop() noexcept {
  pending_signal = 0;
}

void note_stop_signal(int signal) noexcept {
  pending_signal = signal;
}

}  // namespace mapdb
