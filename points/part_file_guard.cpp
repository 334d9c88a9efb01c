#include "points/part_file_guard.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace mapdb {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// The name, ready for the handler: it may call nothing but async-signal-safe functions.
char part_name[4096];
volatile std::sig_atomic_t part_armed = 0;
struct sigaction previous[3];

extern "C" void remove_part_and_stop(int signal) {
  if (part_armed) ::unlink(part_name);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  ::raise(signal);
}

}  // namespace

void PartFileGuard::arm(const std::string& name) {
  if (name.size() >= sizeof part_name) return;  // no such name can be created anyway
  std::memcpy(part_name, name.c_str(), name.size() + 1);
  part_armed = 1;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = remove_part_and_stop;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaddset(&action.sa_mask, s);  // one handler at a time
    sigaction(kSignals[i], &action, &previous[i]);
  }
  armed_ = true;
}

void PartFileGuard::disarm() noexcept {
  part_armed = 0;
}

PartFileGuard::~PartFileGuard() {
  part_armed = 0;
  if (!armed_) return;
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &previous[i], nullptr);
}

}  // namespace mapdb
