#include <gtest/gtest.h>

#include <csignal>

#include "services/console/console.h"
#include "services/errors/stop_signals.h"
#include "tests/support/scripted_face.h"

namespace mapdb {
namespace {

// A face whose keyboard holds a break, seen only when the console looks while busy.
class BreakWhileBusyFace : public testing::ScriptedFace {
 public:
  void take_keys_while_busy() override {
    ++looks;
    throw ProgramStop{SIGINT};
  }
  int looks = 0;
};

TEST(BusyPoll, ABreakTypedDuringALongLoopEndsItThroughTheFace) {
  clear_pending_stop();
  BreakWhileBusyFace face;
  Console console(face);
  int calls = 0;
  try {
    // The face is looked at within the first few hundred calls, not at each one.
    for (; calls < 100000; ++calls) console.poll_stop();
    FAIL() << "the face was never asked for the keys typed";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.signal, SIGINT);
  }
  EXPECT_EQ(face.looks, 1);
  EXPECT_GT(calls, 1);
  EXPECT_LT(calls, 1000);
}

TEST(BusyPoll, ANotedSignalEndsTheLoopAtTheNextCall) {
  testing::ScriptedFace face;
  Console console(face);
  clear_pending_stop();
  EXPECT_NO_THROW(console.poll_stop());
  note_stop_signal(SIGTERM);
  try {
    console.poll_stop();
    FAIL();
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.signal, SIGTERM);
  }
  clear_pending_stop();
}

}  // namespace
}  // namespace mapdb
