// Breaks and stops on Windows: the console's control events are noted as the signals, and a
// wait for input ends when one is noted (Windows interrupts no call by itself).

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "services/console/terminal_io.h"
#include "services/errors/stop_signals.h"
#include "services/errors/win32_stop_event.h"

namespace mapdb {
namespace {

TEST(Win32StopSignals, CtrlCAndCtrlBreakAreNotedAsABreak) {
  install_stop_handlers();
  for (const DWORD event : {CTRL_BREAK_EVENT, CTRL_C_EVENT}) {
    clear_pending_stop();
    // Called as the system calls it: an event sent through the console would reach every
    // program on it, the test runner's too (and Wine's console on a terminal sends none).
    EXPECT_TRUE(note_control_event(event));
    EXPECT_EQ(WaitForSingleObject(stop_event(), 10000), WAIT_OBJECT_0) << event;
    EXPECT_EQ(pending_stop_signal(), SIGINT) << event;
  }
  clear_pending_stop();
  EXPECT_EQ(WaitForSingleObject(stop_event(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Win32StopSignals, AStopEndsAWaitForInputFromAPipe) {
  install_stop_handlers();
  clear_pending_stop();
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  // Standard input is the pipe, whose writer never writes.
  ASSERT_TRUE(SetStdHandle(STD_INPUT_HANDLE, read_end));
  TerminalIo& io = process_terminal_io();
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    note_stop_signal(SIGTERM);
  });
  char buffer[16];
  bool interrupted = false;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(io.read_input(buffer, sizeof buffer, interrupted), 0u);
  EXPECT_TRUE(interrupted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  stopper.join();
  clear_pending_stop();

  // Bytes there are read as they are; the writer's end is the end of input.
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(write_end, "A\r\nB\n", 5, &put, nullptr));
  CloseHandle(write_end);
  EXPECT_EQ(io.read_input(buffer, sizeof buffer, interrupted), 5u);
  EXPECT_EQ(std::string(buffer, 5), "A\r\nB\n");
  EXPECT_EQ(io.read_input(buffer, sizeof buffer, interrupted), 0u);
  EXPECT_FALSE(interrupted);
  CloseHandle(read_end);
}

}  // namespace
}  // namespace mapdb
