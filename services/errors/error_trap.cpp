#include "services/errors/error_trap.h"

#include <utility>

namespace mapdb {

void ErrorTrap::arm(Handler handler) {
  handler_ = std::move(handler);
}

void ErrorTrap::disarm() {
  handler_ = nullptr;
  if (handling_) {
    RuntimeError error = *current_;
    handling_ = false;
    current_.reset();
    throw error;
  }
}

void ErrorTrap::continue_after() {
  if (!handling_) return;
  handling_ = false;
  continued_ = true;
  current_.reset();
}

void ErrorTrap::guard(const std::function<void()>& statement) {
  try {
    statement();
  } catch (const RuntimeError& error) {
    if (!handler_ || handling_ || error.kind() != ErrorKind::Ordinary || error.number() < 1 ||
        error.number() > 255) {
      throw;
    }
    current_ = error;
    handling_ = true;
    continued_ = false;
    Handler handler = handler_;  // the handler may disarm the trap while it runs
    handler(*this);
    if (!continued_) {
      // A handler that does not continue leaves the error untrapped.
      RuntimeError unhandled = error;
      handling_ = false;
      current_.reset();
      throw unhandled;
    }
  }
}

}  // namespace mapdb
