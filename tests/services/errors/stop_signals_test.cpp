/*
 * Checks that a noted signal stays pending until check_stop throws it, clearing the shared pending
 * state before and after.
 */
#include "services/errors/stop_signals.h"

#include <gtest/gtest.h>

namespace mapdb {
namespace {

TEST(StopSignals, NotedSignalStopsAtTheNextCheck) {
  clear_pending_stop();
  EXPECT_NO_THROW(check_stop());
  note_stop_signal(SIGTERM);
  try {
    check_stop();
    FAIL();
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.signal, SIGTERM);
  }
  clear_pending_stop();
}

}  // namespace
}  // namespace mapdb
