// bench_peak_rss COMMAND [ARGS...]: runs the command with this program's streams and reports
// its peak resident set size on standard error, in the words /usr/bin/time -v uses, for
// machines without that tool. Exits with the command's status.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_peak_rss COMMAND [ARGS...]\n");
    return 2;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("bench_peak_rss: fork");
    return 1;
  }
  if (child == 0) {
    ::execvp(argv[1], argv + 1);
    std::perror("bench_peak_rss: exec");
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("bench_peak_rss: wait");
      return 1;
    }
  }
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  std::fprintf(stderr, "\tMaximum resident set size (kbytes): %ld\n", usage.ru_maxrss);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
