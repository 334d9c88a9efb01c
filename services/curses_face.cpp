// The full-screen face: the screen model painted into the top-left 80 x 25 cells of the
// terminal, and keys read raw. The only file that talks to curses.

#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>

#include "services/attribute_colors.h"
#include "services/console_face.h"
#include "services/key_decoding.h"
#include "services/stop_signals.h"
#include "services/terminal_glyphs.h"
#include "services/terminal_io.h"

// Last: curses defines macros (clear, move, refresh, ...) that must not touch our headers.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace mapdb {
namespace {

constexpr int kEscDelayMs = 25;    // a lone Esc is taken at once
constexpr int kKeyPollMs = 100;    // how often a key wait looks at the stop note
constexpr long kEndPauseMs = 200;  // before the last key wait drops the keys typed ahead
constexpr const char* kSizeNote = "This program needs a terminal of 80 x 25";

void pause_ms(long ms) {
  timespec delay{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&delay, nullptr);
}

bool has_capability(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// The code curses gives to an extended key of the terminal description (kLFT5 ...), or 0.
int extended_key(const char* name) {
  if (!has_capability(name)) return 0;
  const int code = key_defined(tigetstr(name));
  return code > 0 ? code : 0;
}

FunctionKeyTable function_keys() {
  FunctionKeyTable table = {
      {KEY_ENTER, Key::Code::Enter}, {KEY_BACKSPACE, Key::Code::Backspace},
      {KEY_DC, Key::Code::Del},      {KEY_IC, Key::Code::Ins},
      {KEY_HOME, Key::Code::Home},   {KEY_A1, Key::Code::Home},
      {KEY_END, Key::Code::End},     {KEY_C1, Key::Code::End},
      {KEY_LEFT, Key::Code::Left},   {KEY_RIGHT, Key::Code::Right},
  };
  const std::array<std::pair<const char*, Key::Code>, 3> ctrl_keys = {{
      {"kLFT5", Key::Code::CtrlLeft},
      {"kRIT5", Key::Code::CtrlRight},
      {"kEND5", Key::Code::CtrlEnd},
  }};
  for (const auto& [name, key] : ctrl_keys) {
    if (const int code = extended_key(name); code != 0) table.emplace_back(code, key);
  }
  return table;
}

class CursesFace : public ConsoleFace {
 public:
  // Null when the terminal cannot be set up (no, an unknown or a too simple terminal type).
  static std::unique_ptr<ConsoleFace> open() {
    std::setlocale(LC_CTYPE, "");
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return nullptr;
    set_term(screen);
    if (!has_capability("cup")) {
      // A terminal without cursor addressing cannot show the screen; line mode serves it.
      endwin();
      delscreen(screen);
      return nullptr;
    }
    return std::unique_ptr<ConsoleFace>(new CursesFace(screen));
  }

  ~CursesFace() override {
    restore();
    delscreen(screen_);
  }

  bool line_mode() const override { return false; }

  Key read_key(const ScreenModel& model) override {
    resume();
    for (;;) {
      check_stop();
      if (model.version() != painted_version_ || repaint_) paint(model);
      wint_t ch = 0;
      const int status = wget_wch(stdscr, &ch);
      if (status == ERR) continue;  // the poll timed out or a signal came
      if (status == KEY_CODE_YES) {
        if (ch == KEY_RESIZE) {
          repaint_ = true;
          continue;
        }
        return decode_function_key(static_cast<int>(ch), keys_);
      }
      return decode_typed_char(static_cast<char32_t>(ch));
    }
  }

  void discard_typeahead() override {
    if (!ended_) flushinp();
  }
  void bell() override {
    if (!ended_) beep();
  }
  // Keys come one by one here; whole lines belong to the line face.
  std::optional<std::string> read_line() override { return std::nullopt; }

  void flush(const ScreenModel& model) override {
    if (!ended_) paint(model);
  }

  void restore() override {
    if (ended_) return;
    endwin();
    ended_ = true;
  }

  void wait_key_after_restore() override {
    restore();
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    pause_ms(kEndPauseMs);
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key = 0;
    // A stop signal ends the wait as a key would.
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR && pending_stop_signal() == 0) {
    }
    // The rest of a key that sends several bytes stays out of the shell's input.
    pause_ms(kEscDelayMs);
    tcflush(STDIN_FILENO, TCIFLUSH);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }

  void char_written(unsigned char) override {}
  void line_ended() override {}
  void cursor_placed() override {}

 private:
  explicit CursesFace(SCREEN* screen) : screen_(screen) {
    raw();  // Ctrl-C arrives as the character of code 3, not as a signal
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(kEscDelayMs);
    wtimeout(stdscr, kKeyPollMs);
    if (has_colors() && start_color() == OK) {
      assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      depth_ = color_depth(true, COLORS, COLOR_PAIRS);
      for (const ColorPair& pair : color_pairs(depth_)) {
        init_pair(pair.pair, pair.foreground, pair.background);
      }
    }
    keys_ = function_keys();
    for (int byte = 0; byte < 256; ++byte) {
      // A glyph the terminal's character set cannot show in one cell shows as '?'.
      const auto glyph = static_cast<wchar_t>(cp437_glyph(static_cast<unsigned char>(byte)));
      glyphs_[byte] = wcwidth(glyph) == 1 ? glyph : L'?';
    }
  }

  // Back in full-screen mode after restore (a key wait after the terminal was given back).
  void resume() {
    if (!ended_) return;
    ended_ = false;
    repaint_ = true;
  }

  void paint(const ScreenModel& model) {
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (repaint_) werase(stdscr);
    const int shown_rows = std::min(rows, kScreenRows);
    const int shown_columns = std::min(columns, kScreenColumns);
    std::array<cchar_t, kScreenColumns> line{};
    for (int row = 1; row <= shown_rows; ++row) {
      for (int column = 1; column <= shown_columns; ++column) {
        const Cell& cell = model.cell(row, column);
        const CellStyle style = cell_style(cell.attribute, depth_);
        attr_t attributes = A_NORMAL;
        if (style.bold) attributes |= A_BOLD;
        if (style.blink) attributes |= A_BLINK;
        const wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
        setcchar(&line[column - 1], text, attributes, style.pair, nullptr);
      }
      mvwadd_wchnstr(stdscr, row - 1, 0, line.data(), shown_columns);
    }
    const bool too_small = rows < kScreenRows || columns < kScreenColumns;
    if (too_small && rows > 0) {
      // The last row of the terminal tells why the screen is cut; the program goes on.
      const int note_row = std::min(rows - 1, kScreenRows);
      wmove(stdscr, note_row, 0);
      wclrtoeol(stdscr);
      wattron(stdscr, A_REVERSE);
      mvwaddnstr(stdscr, note_row, 0, kSizeNote, columns);
      wattroff(stdscr, A_REVERSE);
    }
    const int cursor_row = model.row() - 1;
    const int cursor_column = std::min(model.column(), kScreenColumns) - 1;
    if (cursor_row < rows && cursor_column < columns) wmove(stdscr, cursor_row, cursor_column);
    wrefresh(stdscr);
    painted_version_ = model.version();
    repaint_ = false;
  }

  SCREEN* screen_;
  bool ended_ = false;
  bool repaint_ = true;
  std::uint64_t painted_version_ = 0;
  ColorDepth depth_ = ColorDepth::None;
  FunctionKeyTable keys_;
  std::array<wchar_t, 256> glyphs_{};
};

}  // namespace

std::unique_ptr<ConsoleFace> make_process_face(TerminalIo& io) {
  if (io.input_is_terminal() && io.output_is_terminal()) {
    // A terminal curses does not know runs in line mode rather than not at all.
    if (std::unique_ptr<ConsoleFace> face = CursesFace::open()) return face;
  }
  return make_line_face(io);
}

}  // namespace mapdb
