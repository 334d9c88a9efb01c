#pragma once
// The number of the run-time error a step raises, or 0 when it raises none.

#include <functional>

#include "services/errors/runtime_error.h"

namespace mapdb::testing {

inline int error_of(const std::function<void()>& step) {
  try {
    step();
  } catch (const RuntimeError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace mapdb::testing
