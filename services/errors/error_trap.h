#pragma once
// The one error trap of a program: a handler armed around the statements a program wants to
// protect. A guarded statement that raises an ordinary error runs the handler instead of
// ending the program; the handler ends with continue_after and the program goes on after the
// statement.

#include <functional>
#include <optional>

#include "services/errors/runtime_error.h"

namespace mapdb {

class ErrorTrap {
 public:
  using Handler = std::function<void(ErrorTrap&)>;

  void arm(Handler handler);
  // Disarming while a handler runs turns the error being handled into an untrapped one.
  void disarm();
  // The number of the error being handled; 0 when none is.
  int error_number() const noexcept { return handling_ ? current_->number() : 0; }
  bool handling() const noexcept { return handling_; }
  bool armed() const noexcept { return static_cast<bool>(handler_); }
  // Ends the handler: the program continues with the statement after the failing one.
  void continue_after();

  // Runs one statement under the trap. An ordinary error raised by it goes to the armed
  // handler (unless one is already being handled); any other error passes on untouched.
  void guard(const std::function<void()>& statement);

 private:
  Handler handler_;
  bool handling_ = false;
  bool continued_ = false;
  std::optional<RuntimeError> current_;
};

}  // namespace mapdb
