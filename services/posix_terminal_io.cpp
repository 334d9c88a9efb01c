#include <unistd.h>

#include <cerrno>

#include "services/terminal_io.h"

namespace mapdb {
namespace {

class PosixTerminalIo : public TerminalIo {
 public:
  bool input_is_terminal() override { return isatty(STDIN_FILENO) == 1; }
  bool output_is_terminal() override { return isatty(STDOUT_FILENO) == 1; }

  std::size_t read_input(char* buffer, std::size_t n, bool& interrupted) override {
    interrupted = false;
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
};

}  // namespace

TerminalIo& process_terminal_io() {
  static PosixTerminalIo io;
  return io;
}

}  // namespace mapdb
