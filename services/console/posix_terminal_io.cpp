#include <langinfo.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string_view>

#include "services/console/terminal_io.h"
#include "services/errors/stop_signals.h"

namespace mapdb {
namespace {

constexpr long kKeyTailMs = 100;  // for the rest of a key that sends several bytes

volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;

extern "C" void note_continued(int) {
  continued = 1;
}

extern "C" void note_resized(int) {
  resized = 1;
}

void pause_ms(long ms) {
  timespec delay{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&delay, nullptr);
}

class PosixTerminalIo : public TerminalIo {
 public:
  PosixTerminalIo() {
    // A shell that continues a stopped job sets the terminal's modes back to its own; the
    // note of SIGCONT lets the modes and the screen be made again.
    struct sigaction action {};
    action.sa_handler = note_continued;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
    // A resize is noted whatever the program waits on (a key, a slow file, which the note
    // leaves undisturbed), so the screen is made again at the next look.
    action.sa_handler = note_resized;
    sigaction(SIGWINCH, &action, nullptr);
  }

  bool input_is_terminal() override { return isatty(STDIN_FILENO) == 1; }
  bool output_is_terminal() override { return isatty(STDOUT_FILENO) == 1; }

  std::size_t read_input(char* buffer, std::size_t n, bool& interrupted) override {
    return read_input_within(buffer, n, -1, interrupted);
  }

  std::size_t read_input_within(char* buffer, std::size_t n, int timeout_ms,
                                bool& interrupted) override {
    notice_continue();
    bool ready = false;
    interrupted = !wait_for_input(timeout_ms, ready);
    if (interrupted || !ready) return 0;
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

  void wait_key_raw(std::string_view message) override {
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
      write_output(message);
      return;
    }
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    // What was typed before the message is no answer to it; a key pressed as soon as it
    // shows is.
    tcflush(STDIN_FILENO, TCIFLUSH);
    write_output(message);
    char key = 0;
    // A stop signal ends the wait as a key would.
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR && pending_stop_signal() == 0) {
    }
    // The rest of a key that sends several bytes stays out of the shell's input.
    pause_ms(kKeyTailMs);
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }

  void read_keys_unechoed(bool on) override {
    if (on == unechoed_) return;
    if (!on) {
      tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes_);
      unechoed_ = false;
      return;
    }
    if (tcgetattr(STDIN_FILENO, &saved_modes_) != 0) return;
    unechoed_modes_ = saved_modes_;
    unechoed_modes_.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    unechoed_modes_.c_cc[VMIN] = 1;
    unechoed_modes_.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &unechoed_modes_) == 0) unechoed_ = true;
  }

  bool text_is_utf8() override {
    // Asked of the environment's locale without making it the program's.
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return false;
    const char* codeset = nl_langinfo_l(CODESET, locale);
    const bool utf8 = codeset != nullptr &&
                      (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    freelocale(locale);
    return utf8;
  }

  std::optional<TerminalSize> size() override {
    winsize cells{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &cells) != 0 || cells.ws_row == 0 || cells.ws_col == 0) {
      return std::nullopt;
    }
    return TerminalSize{cells.ws_row, cells.ws_col};
  }

  void suspend() override {
    // The stop itself is the system's default action; whatever handler stood (the curses
    // library's own) is put back once the process runs again.
    struct sigaction stop_default {};
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    struct sigaction previous {};
    sigaction(SIGTSTP, &stop_default, &previous);
    if (previous.sa_handler != SIG_IGN) {
      sigset_t stop;
      sigemptyset(&stop);
      sigaddset(&stop, SIGTSTP);
      sigset_t mask;
      sigprocmask(SIG_UNBLOCK, &stop, &mask);
      // The whole process group stops, as at the terminal's own suspend key, so a script that
      // started the program gives the terminal back to the shell as well.
      kill(0, SIGTSTP);
      sigprocmask(SIG_SETMASK, &mask, nullptr);
    }
    sigaction(SIGTSTP, &previous, nullptr);
    continued = 0;
  }

  bool take_resized() override {
    const bool was = resized != 0;
    resized = 0;
    return was;
  }

  bool take_continued() override {
    notice_continue();
    const bool was = continued_unseen_;
    continued_unseen_ = false;
    return was;
  }

 private:
  bool unechoed_ = false;
  bool continued_unseen_ = false;  // continued, and the modes made again, since the last look

  // After a continue: the modes the shell may have changed are made again.
  void notice_continue() {
    if (continued == 0) return;
    continued = 0;
    continued_unseen_ = true;
    if (unechoed_) tcsetattr(STDIN_FILENO, TCSANOW, &unechoed_modes_);
  }
  termios saved_modes_{};
  termios unechoed_modes_{};

  // Waits until standard input can be read or `timeout_ms` went by (-1: no limit; `ready`
  // tells which); false when a stop signal came first. The stop signals stay blocked from the
  // look at the note until the wait has begun, so one that arrives in between still ends the
  // wait instead of being noticed only at the next line.
  static bool wait_for_input(int timeout_ms, bool& ready) {
    sigset_t stops;
    sigset_t previous;
    sigemptyset(&stops);
    for (int signal : kStopSignals) sigaddset(&stops, signal);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    bool readable = pending_stop_signal() == 0;
    ready = false;
    if (readable) {
      fd_set input;
      FD_ZERO(&input);
      FD_SET(STDIN_FILENO, &input);
      timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
      const int found = pselect(STDIN_FILENO + 1, &input, nullptr, nullptr,
                                timeout_ms < 0 ? nullptr : &limit, &previous);
      // Any failure other than a signal is left to the read to report.
      readable = found >= 0 || errno != EINTR;
      ready = found != 0 && readable;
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
