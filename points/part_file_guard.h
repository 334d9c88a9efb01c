#pragma once
// The file --fix gathers its copy in, removed when a stop signal (SIGINT, SIGTERM, SIGHUP)
// ends the run: the handler removes it and ends the program by the same signal, so that an
// interrupted repair leaves nothing behind, even while it waits for a pipe.

#include <string>

namespace mapdb {

class PartFileGuard {
 public:
  PartFileGuard() = default;
  ~PartFileGuard();  // the handlers the program had before
  PartFileGuard(const PartFileGuard&) = delete;
  PartFileGuard& operator=(const PartFileGuard&) = delete;

  // From here on a stop signal removes `name`.
  void arm(const std::string& name);
  // The file is gone or has taken its final name: nothing to remove any more.
  void disarm() noexcept;

 private:
  bool armed_ = false;
};

}  // namespace mapdb
