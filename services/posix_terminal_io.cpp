#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "services/stop_signals.h"
#include "services/terminal_io.h"

namespace mapdb {
namespace {

class PosixTerminalIo : public TerminalIo {
 public:
  bool input_is_terminal() override { return isatty(STDIN_FILENO) == 1; }
  bool output_is_terminal() override { return isatty(STDOUT_FILENO) == 1; }

  std::size_t read_input(char* buffer, std::size_t n, bool& interrupted) override {
    interrupted = !wait_for_input();
    if (interrupted) return 0;
    const ssize_t got = read(STDIN_FILENO, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A signal: the caller looks at the stop note. Any other read error (the terminal gone, a
    // closed descriptor) is the end of input.
    if (errno == EINTR) interrupted = true;
    return 0;
  }

  void write_output(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        // A reader that went away (EPIPE) or a failing device: the output is dropped quietly,
        // the run goes on to its end.
        return;
      }
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

 private:
  // Waits until standard input can be read; false when a stop signal came first. The stop
  // signals stay blocked from the look at the note until the wait has begun, so one that
  // arrives in between still ends the wait instead of being noticed only at the next line.
  static bool wait_for_input() {
    sigset_t stops;
    sigset_t previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    bool readable = pending_stop_signal() == 0;
    if (readable) {
      fd_set input;
      FD_ZERO(&input);
      FD_SET(STDIN_FILENO, &input);
      const int ready = pselect(STDIN_FILENO + 1, &input, nullptr, nullptr, nullptr, &previous);
      // Any failure other than a signal is left to the read to report.
      readable = ready >= 0 || errno != EINTR;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return readable;
  }
};

}  // namespace

TerminalIo& process_terminal_io() {
  static PosixTerminalIo io;
  return io;
}

}  // namespace mapdb
