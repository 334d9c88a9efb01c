/*
 * Starts a built program in a child process with pipes for its streams and collects its output
 * while it runs. Both runners fork, wire the streams, change directory and exec in the child,
 * while the parent polls the pipes until output ends or 60 seconds pass. The parent then closes
 * its pipe ends and reaps the child through wait_for_end. Feeding and draining share one loop
 * because a full pipe in either direction would otherwise stop both processes.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "tests/support/program_command.h"
#include "tests/support/test_paths.h"

namespace mapdb::testing {
namespace {

// Waits for the child to end; how it ended, with its peak memory.
ProgramEnd wait_for_end(pid_t pid) {
  ProgramEnd end;
  int status = 0;
  struct rusage usage {};
  // wait4 reaps this child and gives the resource usage of this child alone, so earlier runs do
  // not affect the peak.
  wait4(pid, &status, 0, &usage);
  end.peak_kib = usage.ru_maxrss;
  // At most one of the two applies: a child ended by a signal keeps exit_code at -1, and one that
  // exited keeps signal at 0.
  if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace

ProgramResult run_in(const std::string& directory, const std::string& program,
                     const std::string& input, const std::string& signal_after_output, int signal) {
  int in_pipe[2];
  int out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) throw std::runtime_error("pipe");
  const ProgramCommand command(bin_dir() + "/" + program, {});
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    // The originals must go after dup2: a child still holding the write end of its own input would
    // never see that input end.
    close(in_pipe[0]);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    // _exit skips the exit handlers and buffered output copied from the test process by fork; 127
    // marks a program that could not be started.
    if (chdir(directory.c_str()) != 0) _exit(127);
    command.exec();
    _exit(127);
  }
  // The parent gives up the child's ends; with a write end of the output still open here, read
  // would not report end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  ::signal(SIGPIPE, SIG_IGN);
  std::size_t written = 0;
  bool input_closed = false;
  // With no text to wait for, the signal counts as sent, so the input can close as soon as it is
  // written.
  bool signalled = signal_after_output.empty();
  // A blocking write of a long dialogue could hang while the program itself waits for its output
  // to be read.
  fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A signal that lands just before the program blocks in a system call is noted but not
  // seen until the call returns; it is sent again now and then, as an operator would.
  std::chrono::steady_clock::time_point last_signal{};
  for (;;) {
    if (!input_closed && written == input.size() && signalled) {
      close(in_pipe[1]);
      input_closed = true;
    }
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {input_closed ? -1 : in_pipe[1], POLLOUT, 0}};
    // poll skips a negative descriptor. Without this, an input pipe with nothing left to send
    // would report room on each pass and make the loop spin.
    if (written == input.size()) fds[1].fd = -1;
    // The 100 ms limit lets the resend and deadline checks below run while the program is silent.
    poll(fds, 2, 100);
    if (fds[1].revents & (POLLOUT | POLLERR)) {
      ssize_t n = write(in_pipe[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // The program has closed its input. SIGPIPE is ignored, so this arrives as an error, and the
      // rest of the dialogue is dropped as if written.
      if (n < 0 && errno == EPIPE) written = input.size();
    }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buffer[4096];
      ssize_t n = read(out_pipe[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.output.append(buffer, static_cast<std::size_t>(n));
      // Searches the whole output so far, since the text may be split between two reads.
      if (!signalled && result.output.find(signal_after_output) != std::string::npos) {
        kill(pid, signal);
        signalled = true;
        last_signal = std::chrono::steady_clock::now();
      }
    }
    if (signal != 0 && signalled && !signal_after_output.empty() &&
        std::chrono::steady_clock::now() - last_signal > std::chrono::seconds(2)) {
      kill(pid, signal);
      last_signal = std::chrono::steady_clock::now();
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  if (!input_closed) close(in_pipe[1]);
  close(out_pipe[0]);
  // Assigns just the ProgramEnd part and leaves the collected output alone. After the deadline it
  // reports SIGKILL, unless the program had ended by itself.
  static_cast<ProgramEnd&>(result) = wait_for_end(pid);
  return result;
}

ArgumentsRun run_with_arguments(const std::string& directory, const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& output_file) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  const ProgramCommand command(bin_dir() + "/" + program, arguments);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out_pipe[1], 1);
    // Opened before chdir, so a relative name is resolved in the test's own directory, not in the
    // program's.
    if (!output_file.empty()) {
      const int file = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0) _exit(127);
      dup2(file, 1);
      close(file);
    }
    dup2(err_pipe[1], 2);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], null}) close(fd);
    if (chdir(directory.c_str()) != 0) _exit(127);
    command.exec();
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  ArgumentsRun result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* texts[2] = {&result.out, &result.err};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    poll(fds, 2, 100);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // Marks this stream as finished: poll then ignores it, and the loop ends when both are
        // negative.
        fds[i].fd = -1;
      } else {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
  }
  // Descriptors are still open here only if the deadline cut the loop short.
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  static_cast<ProgramEnd&>(result) = wait_for_end(pid);
  return result;
}

}  // namespace mapdb::testing
