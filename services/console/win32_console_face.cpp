// The full-screen face on Windows: the screen model painted into a console screen buffer of
// its own (the one the program was started in comes back as it was), keys read as console key
// events. Colours are the console's own: its attribute bytes are the screen's, but for
// blinking, which the console cannot show.

#include <windows.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/console/console_face.h"
#include "services/console/console_key_events.h"
#include "services/console/terminal_glyphs.h"
#include "services/console/terminal_io.h"
#include "services/errors/stop_signals.h"
#include "services/errors/win32_stop_event.h"

namespace mapdb {
namespace {

constexpr DWORD kKeyPollMs = 100;  // how often a key wait looks at the stop note
constexpr DWORD kInsertCursorSize = 50;
constexpr std::size_t kEventBlock = 64;

// The UTF-8 bytes of a code point.
void append_utf8(std::string& text, char32_t ch) {
  if (ch < 0x80) {
    text.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    text.push_back(static_cast<char>(0xc0 | (ch >> 6)));
    text.push_back(static_cast<char>(0x80 | (ch & 0x3f)));
  } else {
    text.push_back(static_cast<char>(0xe0 | (ch >> 12)));
    text.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3f)));
    text.push_back(static_cast<char>(0x80 | (ch & 0x3f)));
  }
}

class Win32ConsoleFace : public ConsoleFace {
 public:
  // Null when the console cannot be given a screen of its own.
  static std::unique_ptr<ConsoleFace> open(TerminalIo& io) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD input_mode = 0;
    CONSOLE_CURSOR_INFO cursor{};
    if (!GetConsoleMode(input, &input_mode) || !GetConsoleCursorInfo(output, &cursor)) {
      return nullptr;
    }
    const HANDLE screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<ConsoleFace>(
        new Win32ConsoleFace(io, input, output, screen, input_mode, cursor));
  }

  ~Win32ConsoleFace() override {
    restore();
    CloseHandle(screen_);
  }

  Key read_key(const ScreenModel& model) override {
    resume();
    for (;;) {
      check_stop();
      if (model.version() != painted_version_ || repaint_) paint(model);
      if (!typed_.empty()) {
        const Key key = typed_.front();
        typed_.pop_front();
        return key;
      }
      take_events(kKeyPollMs);
    }
  }

  void discard_typeahead() override {
    typed_.clear();
    if (!ended_) FlushConsoleInputBuffer(input_);
  }

  void bell() override {
    if (!ended_) MessageBeep(0xFFFFFFFF);
  }

  void flush(const ScreenModel& model) override {
    if (!ended_) paint(model);
  }

  void restore() override {
    if (ended_) return;
    SetConsoleActiveScreenBuffer(output_);
    SetConsoleMode(input_, saved_input_mode_);
    ended_ = true;
  }

  void wait_key_after_restore(std::string_view message) override {
    restore();
    io_.wait_key_raw(message);
  }

  // The screen's bytes as the glyphs they show, in UTF-8, which the file seam reads names in.
  std::string file_name_of(std::string_view typed) override {
    std::string name;
    for (const char byte : typed) {
      const auto ch = static_cast<unsigned char>(byte);
      if (ch >= 0x20 && ch < 0x7f) {
        name.push_back(byte);
      } else {
        append_utf8(name, cp437_glyph(ch));
      }
    }
    return name;
  }

  void show_insert_mode(bool inserting) override {
    if (inserting == inserting_) return;
    inserting_ = inserting;
    if (!ended_) set_cursor_shape();
  }

  void write_row_after_restore(const ScreenModel& model, int row) override {
    // Back in the console's own buffer, at the line the program was started from.
    std::wstring text = L"\r";
    for (int column = 1; column <= model.last_shown_column(row); ++column) {
      text.push_back(static_cast<wchar_t>(cp437_glyph(model.cell(row, column).ch)));
    }
    DWORD written = 0;
    WriteConsoleW(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

  // While the program converts and reads no keys: what was typed is kept for the next key
  // wait, except a break, which ends the run at once.
  void take_keys_while_busy() override {
    if (ended_) return;
    take_events(0);
    for (const Key& key : typed_) {
      if (key.is_break()) {
        discard_typeahead();
        throw ProgramStop{SIGINT};
      }
    }
    if (repaint_ && shown_model_ != nullptr) paint(*shown_model_);
  }

 private:
  Win32ConsoleFace(TerminalIo& io, HANDLE input, HANDLE output, HANDLE screen, DWORD input_mode,
                   CONSOLE_CURSOR_INFO cursor)
      : io_(io),
        input_(input),
        output_(output),
        screen_(screen),
        saved_input_mode_(input_mode),
        normal_cursor_(cursor) {
    resume();
  }

  // The program's screen shown, and the keys read as events: Ctrl-C as a key, not a signal;
  // changes of the window's size reported. Quick editing with the mouse stays as it was.
  void resume() {
    if (!ended_ && activated_) return;
    activated_ = true;
    ended_ = false;
    repaint_ = true;
    SetConsoleActiveScreenBuffer(screen_);
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                               (saved_input_mode_ & ENABLE_QUICK_EDIT_MODE));
    set_cursor_shape();
  }

  void set_cursor_shape() {
    CONSOLE_CURSOR_INFO cursor = normal_cursor_;
    if (inserting_) cursor.dwSize = kInsertCursorSize;
    cursor.bVisible = TRUE;
    SetConsoleCursorInfo(screen_, &cursor);
  }

  // Takes the console's events of the next `timeout_ms` (0: those that are there already).
  void take_events(DWORD timeout_ms) {
    const HANDLE waits[2] = {input_, stop_event()};
    const DWORD count = waits[1] != nullptr ? 2 : 1;
    if (WaitForMultipleObjects(count, waits, FALSE, timeout_ms) != WAIT_OBJECT_0) return;
    std::array<INPUT_RECORD, kEventBlock> events{};
    DWORD read = 0;
    if (!ReadConsoleInputW(input_, events.data(), static_cast<DWORD>(events.size()), &read)) {
      return;
    }
    for (DWORD i = 0; i < read; ++i) {
      const INPUT_RECORD& event = events[i];
      if (event.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        repaint_ = true;
        continue;
      }
      if (event.EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& key_event = event.Event.KeyEvent;
      const ConsoleKeyEvent fields{key_event.bKeyDown != FALSE, key_event.wVirtualKeyCode,
                                   static_cast<char16_t>(key_event.uChar.UnicodeChar),
                                   key_event.dwControlKeyState};
      const std::optional<Key> key = key_of_console_event(fields);
      if (!key) continue;
      // A key held down repeats.
      const WORD repeats = std::max<WORD>(key_event.wRepeatCount, 1);
      for (WORD n = 0; n < repeats; ++n) accept(*key);
    }
  }

  // The keys of the terminal itself: Ctrl-L paints afresh; Ctrl-Z stops nothing on Windows.
  void accept(const Key& key) {
    switch (key.code) {
      case Key::Code::Redraw:
        repaint_ = true;
        return;
      case Key::Code::Suspend:
        return;
      default:
        typed_.push_back(key);
    }
  }

  // The screen buffer at least 80 x 25, and at least as large as the window, so the screen
  // fits and the window shows no stale cells.
  void fit_buffer() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
    const SHORT width =
        std::max<SHORT>(kScreenColumns, info.srWindow.Right - info.srWindow.Left + 1);
    const SHORT height = std::max<SHORT>(kScreenRows, info.srWindow.Bottom - info.srWindow.Top + 1);
    if (info.dwSize.X != width || info.dwSize.Y != height) {
      SetConsoleScreenBufferSize(screen_, COORD{width, height});
    }
    buffer_size_ = COORD{width, height};
  }

  void paint(const ScreenModel& model) {
    shown_model_ = &model;
    if (repaint_) {
      fit_buffer();
      // Outside the screen's cells: light grey on black.
      DWORD done = 0;
      const DWORD cells = static_cast<DWORD>(buffer_size_.X) * static_cast<DWORD>(buffer_size_.Y);
      FillConsoleOutputCharacterW(screen_, L' ', cells, COORD{0, 0}, &done);
      FillConsoleOutputAttribute(screen_, 0x07, cells, COORD{0, 0}, &done);
    }
    std::array<CHAR_INFO, kScreenRows * kScreenColumns> cells{};
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& cell = model.cell(row, column);
        CHAR_INFO& shown = cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
        shown.Char.UnicodeChar = static_cast<WCHAR>(cp437_glyph(cell.ch));
        // Bit 7 blinks on the screen; in the console it would brighten the background.
        shown.Attributes = static_cast<WORD>(cell.attribute & 0x7f);
      }
    }
    SMALL_RECT region{0, 0, kScreenColumns - 1, kScreenRows - 1};
    WriteConsoleOutputW(screen_, cells.data(), COORD{kScreenColumns, kScreenRows}, COORD{0, 0},
                        &region);
    const int column = std::min(model.column(), kScreenColumns);
    SetConsoleCursorPosition(
        screen_, COORD{static_cast<SHORT>(column - 1), static_cast<SHORT>(model.row() - 1)});
    painted_version_ = model.version();
    repaint_ = false;
  }

  TerminalIo& io_;
  HANDLE input_;
  HANDLE output_;  // the console's own buffer, given back at the end
  HANDLE screen_;  // the buffer the program's screen is painted in
  DWORD saved_input_mode_;
  CONSOLE_CURSOR_INFO normal_cursor_;
  COORD buffer_size_{kScreenColumns, kScreenRows};
  std::deque<Key> typed_;
  bool activated_ = false;
  bool ended_ = false;
  bool repaint_ = true;
  bool inserting_ = false;
  std::uint64_t painted_version_ = 0;
  const ScreenModel* shown_model_ = nullptr;
};

}  // namespace

std::unique_ptr<ConsoleFace> make_process_face(TerminalIo& io) {
  if (io.at_terminal()) {
    if (std::unique_ptr<ConsoleFace> face = Win32ConsoleFace::open(io)) return face;
  }
  return make_line_face(io);
}

}  // namespace mapdb
