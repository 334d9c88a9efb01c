// Standard input and output on Windows: the console, a pipe or a file. Bytes go through
// ReadFile and WriteFile unchanged, so line mode gives the same bytes out for the same bytes in
// as elsewhere. A wait for input also ends when a stop is noted (Ctrl-C, Ctrl-Break, the
// console closed), which on Windows interrupts no system call by itself.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "services/console/terminal_io.h"
#include "services/errors/stop_signals.h"
#include "services/errors/win32_stop_event.h"

namespace mapdb {
namespace {

constexpr DWORD kPipeLookMs = 10;  // how often a wait on a pipe looks for bytes and stops
constexpr DWORD kKeyTailMs = 100;  // for keys typed together with the one that ends a wait

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

class Win32TerminalIo : public TerminalIo {
 public:
  Win32TerminalIo()
      : input_(GetStdHandle(STD_INPUT_HANDLE)), output_(GetStdHandle(STD_OUTPUT_HANDLE)) {}

  bool input_is_terminal() override { return is_console(input_); }
  bool output_is_terminal() override { return is_console(output_); }

  std::size_t read_input(char* buffer, std::size_t n, bool& interrupted) override {
    return read_input_within(buffer, n, -1, interrupted);
  }

  std::size_t read_input_within(char* buffer, std::size_t n, int timeout_ms,
                                bool& interrupted) override {
    interrupted = false;
    if (!wait_for_input(timeout_ms, interrupted)) return 0;
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 20));
    if (ReadFile(input_, buffer, ask, &got, nullptr)) return got;
    // A stop that cancelled the read: the caller looks at the note. Any other failure (the
    // writer of a pipe gone, a closed handle) is the end of input.
    if (GetLastError() == ERROR_OPERATION_ABORTED || pending_stop_signal() != 0) {
      interrupted = true;
    }
    return 0;
  }

  void write_output(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD put = 0;
      const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
      // A reader that went away or a failing device: the output is dropped quietly, the run
      // goes on to its end.
      if (!WriteFile(output_, bytes.data(), ask, &put, nullptr) || put == 0) return;
      bytes.remove_prefix(put);
    }
  }

  void wait_key_raw(std::string_view message) override {
    DWORD saved = 0;
    if (!is_console(input_) || !GetConsoleMode(input_, &saved)) {
      write_output(message);
      return;
    }
    // Keys as they are pressed, Ctrl-C among them, nothing echoed.
    SetConsoleMode(input_, saved & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                       ENABLE_PROCESSED_INPUT));
    // What was typed before the message is no answer to it; a key pressed as soon as it
    // shows is.
    FlushConsoleInputBuffer(input_);
    write_output(message);
    const HANDLE waits[2] = {input_, stop_event()};
    const DWORD count = waits[1] != nullptr ? 2 : 1;
    for (;;) {
      if (WaitForMultipleObjects(count, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
      INPUT_RECORD record{};
      DWORD read = 0;
      if (!ReadConsoleInputW(input_, &record, 1, &read)) break;
      if (read == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
          !is_modifier(record.Event.KeyEvent.wVirtualKeyCode)) {
        break;
      }
    }
    Sleep(kKeyTailMs);
    FlushConsoleInputBuffer(input_);
    SetConsoleMode(input_, saved);
  }

  void read_keys_unechoed(bool on) override {
    if (on == unechoed_ || !is_console(input_)) return;
    if (!on) {
      SetConsoleMode(input_, saved_mode_);
      unechoed_ = false;
      return;
    }
    if (!GetConsoleMode(input_, &saved_mode_)) return;
    if (SetConsoleMode(input_,
                       saved_mode_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT))) {
      unechoed_ = true;
    }
  }

  std::optional<TerminalSize> size() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return std::nullopt;
    return TerminalSize{info.srWindow.Bottom - info.srWindow.Top + 1,
                        info.srWindow.Right - info.srWindow.Left + 1};
  }

 private:
  static bool is_modifier(WORD key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
           key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
  }

  // Waits until standard input can be read or `timeout_ms` went by (-1: no limit); false with
  // `interrupted` set when a stop was noted first, false alone after the time.
  bool wait_for_input(int timeout_ms, bool& interrupted) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    const DWORD type = GetFileType(input_);
    for (;;) {
      if (pending_stop_signal() != 0) {
        interrupted = true;
        return false;
      }
      DWORD wait_ms = INFINITE;
      if (timeout_ms >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        wait_ms = static_cast<DWORD>(std::max<long long>(left.count(), 0));
      }
      if (type == FILE_TYPE_PIPE) {
        // A pipe can only be looked at: bytes there, or its writer gone (which the read
        // reports as the end).
        DWORD available = 0;
        if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
          return true;
        }
        if (wait_ms == 0) return false;
        const HANDLE stop = stop_event();
        const DWORD step = std::min(wait_ms, kPipeLookMs);
        if (stop != nullptr) {
          WaitForSingleObject(stop, step);
        } else {
          Sleep(step);
        }
        continue;
      }
      if (type != FILE_TYPE_CHAR || !is_console(input_)) return true;  // a file: always ready
      const HANDLE waits[2] = {input_, stop_event()};
      const DWORD count = waits[1] != nullptr ? 2 : 1;
      const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, wait_ms);
      if (woke == WAIT_TIMEOUT) return false;
      if (woke != WAIT_OBJECT_0) continue;  // the stop: seen above
      // Only an event that gives characters lets a read return: the others are dropped here.
      INPUT_RECORD record{};
      DWORD read = 0;
      if (!PeekConsoleInputW(input_, &record, 1, &read) || read == 0) continue;
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
          record.Event.KeyEvent.uChar.UnicodeChar != 0) {
        return true;
      }
      ReadConsoleInputW(input_, &record, 1, &read);
    }
  }

  HANDLE input_;
  HANDLE output_;
  bool unechoed_ = false;
  DWORD saved_mode_ = 0;
};

}  // namespace

TerminalIo& process_terminal_io() {
  static Win32TerminalIo io;
  return io;
}

}  // namespace mapdb
