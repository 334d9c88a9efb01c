// The full-screen face: the screen model painted into the terminal's top-left 80 x 25 cells (on
// a smaller terminal the rows around the cursor, the cursor's own row moved to show it), and
// keys read as raw bytes and decoded by our own key decoder. The only file that talks to curses.

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/console/attribute_colors.h"
#include "services/console/console_face.h"
#include "services/console/key_decoder.h"
#include "services/console/terminal_glyphs.h"
#include "services/console/terminal_io.h"
#include "services/errors/stop_signals.h"

// Last: curses defines macros (clear, move, refresh, ...) that must not touch our headers.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace mapdb {
namespace {

constexpr int kKeyPollMs = 100;  // how often a key wait looks at the stop note and the size
constexpr std::size_t kReadBlock = 256;
constexpr const char* kSizeNote = "This program needs a terminal of 80 x 25";
constexpr int kBarCursor = 6;  // the cursor style while inserting, where styles can be set

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const char* capability(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<const char*>(-1) ? value : nullptr;
}

// The terminal description's own strings for the editing keys, on top of the common forms.
std::vector<KeyString> terminal_key_strings() {
  const std::array<std::pair<const char*, Key::Code>, 10> names = {{
      {"kcub1", Key::Code::Left},
      {"kcuf1", Key::Code::Right},
      {"khome", Key::Code::Home},
      {"kend", Key::Code::End},
      {"kich1", Key::Code::Ins},
      {"kdch1", Key::Code::Del},
      {"kent", Key::Code::Enter},
      {"kLFT5", Key::Code::CtrlLeft},
      {"kRIT5", Key::Code::CtrlRight},
      {"kEND5", Key::Code::CtrlEnd},
  }};
  std::vector<KeyString> keys;
  for (const auto& [name, code] : names) {
    if (const char* bytes = capability(name)) keys.push_back({bytes, code});
  }
  return keys;
}

// The keys the bytes 128..255 give in a single-byte locale: the PC glyph of the character the
// locale reads, or no key.
HighByteKeys high_byte_keys() {
  HighByteKeys keys{};
  for (int byte = 0x80; byte <= 0xff; ++byte) {
    const wint_t ch = btowc(byte);
    std::optional<unsigned char> glyph;
    if (ch != WEOF) glyph = cp437_byte(static_cast<char32_t>(ch));
    keys[byte - 0x80] = glyph ? Key::character(*glyph) : Key::of(Key::Code::NoGlyph);
  }
  return keys;
}

// The first model column the cursor's row shows from in a view of `shown` columns: the row's
// start whenever the cursor can be seen from there, else as much of the row before the cursor
// (the prompt, and what is typed of the reply) as fits with it. Every other row shows from its
// start, so the lines above the prompt ("Redo from start") stay readable.
int cursor_row_start(int cursor, int shown) {
  return cursor <= shown ? 1 : cursor - shown + 1;
}

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The first model row a view of `shown` rows out of `total` starts at: the screen's top
// whenever the cursor can be seen from there, else moved no more than needed to hold it.
int follow(int start, int cursor, int shown, int total) {
  if (cursor <= shown) return 1;
  if (cursor < start) start = cursor;
  if (cursor > start + shown - 1) start = cursor - shown + 1;
  return std::clamp(start, 1, total - shown + 1);
}

class CursesFace : public ConsoleFace {
 public:
  // Null when the terminal cannot be set up (no, an unknown or a too simple terminal type).
  static std::unique_ptr<ConsoleFace> open(TerminalIo& io) {
    std::setlocale(LC_CTYPE, "");
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return nullptr;
    set_term(screen);
    if (capability("cup") == nullptr) {
      // A terminal without cursor addressing cannot show the screen; line mode serves it.
      endwin();
      delscreen(screen);
      return nullptr;
    }
    return std::unique_ptr<ConsoleFace>(new CursesFace(screen, io));
  }

  ~CursesFace() override {
    restore();
    delscreen(screen_);
  }

  Key read_key(const ScreenModel& model) override {
    resume();
    for (;;) {
      check_stop();
      follow_terminal();
      if (model.version() != painted_version_ || repaint_) paint(model);
      if (std::optional<Key> key = next_key()) {
        if (!terminal_key(*key)) return *key;
        continue;
      }
      int wait = kKeyPollMs;
      if (const std::optional<std::int64_t> deadline = decoder_.deadline()) {
        wait = static_cast<int>(std::clamp<std::int64_t>(*deadline - now_ms(), 0, kKeyPollMs));
      }
      take_bytes(wait);
    }
  }

  void discard_typeahead() override {
    typed_.clear();
    decoder_.clear();
    if (!ended_) flushinp();
  }
  void bell() override {
    if (!ended_) beep();
  }

  void flush(const ScreenModel& model) override {
    if (!ended_) paint(model);
  }

  void restore() override {
    if (ended_) return;
    const bool inserting = inserting_;
    show_insert_mode(false);
    inserting_after_resume_ = inserting;
    endwin();
    ended_ = true;
  }

  void wait_key_after_restore(std::string_view message) override {
    restore();
    io_.wait_key_raw(message);
  }

  // The screen's bytes as the glyphs they show, in the locale's multibyte encoding; a byte
  // whose glyph the locale cannot spell stays as it is.
  std::string file_name_of(std::string_view typed) override {
    std::string name;
    std::mbstate_t state{};
    for (const char byte : typed) {
      const auto ch = static_cast<unsigned char>(byte);
      char bytes[MB_LEN_MAX];
      const std::size_t length =
          ch >= 0x20 && ch < 0x7f
              ? 0
              : std::wcrtomb(bytes, static_cast<wchar_t>(cp437_glyph(ch)), &state);
      if (length == 0 || length == static_cast<std::size_t>(-1)) {
        name.push_back(byte);
        state = std::mbstate_t{};
      } else {
        name.append(bytes, length);
      }
    }
    return name;
  }

  void show_insert_mode(bool inserting) override {
    if (inserting == inserting_ || ended_) return;
    inserting_ = inserting;
    if (const char* style = capability("Ss")) {
      const char* reset = capability("Se");
      putp(inserting ? tiparm(style, kBarCursor) : reset != nullptr ? reset : tiparm(style, 0));
      fflush(stdout);
    } else {
      curs_set(inserting ? 2 : 1);
    }
  }

  void write_row_after_restore(const ScreenModel& model, int row) override {
    const int last = model.last_shown_column(row);
    // A terminal with a screen of its own for the full screen is back at the shell's line;
    // one without stands on its last row, which still shows the screen's last row.
    std::string text = alternate_screen_ ? "\r" : "\r\n";
    std::mbstate_t state{};
    for (int column = 1; column <= last; ++column) {
      char bytes[MB_LEN_MAX];
      const std::size_t length = std::wcrtomb(bytes, glyphs_[model.cell(row, column).ch], &state);
      if (length == static_cast<std::size_t>(-1)) {
        text.push_back('?');
      } else {
        text.append(bytes, length);
      }
    }
    io_.write_output(text);
  }

  // While the program converts and reads no keys: what was typed is kept for the next key
  // wait, except a break, which ends the run at once, and the terminal's own keys, which act.
  void take_keys_while_busy() override {
    if (ended_) return;
    take_bytes(0);
    while (std::optional<Key> key = decoder_.next(now_ms())) {
      if (key->is_break()) {
        discard_typeahead();
        throw ProgramStop{SIGINT};
      }
      if (!terminal_key(*key)) typed_.push_back(*key);
    }
    follow_terminal();
    if (repaint_ && shown_model_ != nullptr) paint(*shown_model_);
  }

 private:
  CursesFace(SCREEN* screen, TerminalIo& io)
      : screen_(screen),
        io_(io),
        decoder_(locale_is_utf8() ? KeyCharset::Utf8 : KeyCharset::SingleByte,
                 terminal_key_strings(), high_byte_keys()),
        alternate_screen_(capability("smcup") != nullptr) {
    raw();  // Ctrl-C arrives as the character of code 3, not as a signal
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // The keys are read and decoded by us; the keypad stays in the mode it sends digits in.
    keypad(stdscr, FALSE);
    if (has_colors() && start_color() == OK) {
      // Pair 0, and with it the area outside the 80 x 25 cells, keeps the terminal's own
      // colours; light grey on black gets a pair of its own when there is one to spare.
      const bool defaults = use_default_colors() == OK;
      if (!defaults) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      depth_ = color_depth(true, COLORS, COLOR_PAIRS);
      short spare = 0;
      for (const ColorPair& pair : color_pairs(depth_)) {
        init_pair(pair.pair, pair.foreground, pair.background);
        spare = std::max<short>(spare, static_cast<short>(pair.pair + 1));
      }
      if (defaults && spare > 0 && spare < COLOR_PAIRS &&
          init_pair(spare, COLOR_WHITE, COLOR_BLACK) == OK) {
        grey_pair_ = spare;
      }
    }
    for (int byte = 0; byte < 256; ++byte) {
      // A glyph the terminal's character set cannot show in one cell shows as '?'.
      const auto glyph = static_cast<wchar_t>(cp437_glyph(static_cast<unsigned char>(byte)));
      glyphs_[byte] = wcwidth(glyph) == 1 ? glyph : L'?';
    }
  }

  // Back in full-screen mode after restore (a key wait after the terminal was given back, or
  // the shell's fg after a suspend).
  void resume() {
    if (!ended_) return;
    ended_ = false;
    repaint_ = true;
    show_insert_mode(inserting_after_resume_);
  }

  // Ctrl-Z and Ctrl-L are the terminal's keys, not the dialogue's: true when the key was one.
  bool terminal_key(const Key& key) {
    switch (key.code) {
      case Key::Code::Suspend:
        suspend();
        return true;
      case Key::Code::Redraw:
        repaint_ = true;
        return true;
      default:
        return false;
    }
  }

  // The terminal given back, the process stopped until the shell continues it, then the
  // screen painted afresh: the entry goes on where it was. Ctrl-Z pressed more than once
  // before the stop took effect asks for the same stop: one fg goes on, not one per press.
  void suspend() {
    drop_suspend_keys();
    restore();
    io_.suspend();
    resume();
    io_.take_continued();
    drop_suspend_keys();
  }

  // Takes in what the terminal sent so far, keeping every key but Ctrl-Z for the entry.
  void drop_suspend_keys() {
    take_bytes(0);
    while (std::optional<Key> key = decoder_.next(now_ms())) {
      if (key->code != Key::Code::Suspend) typed_.push_back(*key);
    }
  }

  // Follows what happened to the terminal under the program: a change of its size, or a stop and
  // continue from outside, after which the shell may have left anything on it and its modes
  // changed.
  void follow_terminal() {
    if (io_.take_continued()) {
      reset_prog_mode();
      repaint_ = true;
    }
    // A resize that ended at the old size still left the terminal showing whatever it kept.
    const bool resized = io_.take_resized();
    const std::optional<TerminalSize> size = io_.size();
    if (size && (resized || is_term_resized(size->rows, size->columns))) {
      resize_term(size->rows, size->columns);
      repaint_ = true;
    }
  }

  std::optional<Key> next_key() {
    if (!typed_.empty()) {
      const Key key = typed_.front();
      typed_.pop_front();
      return key;
    }
    return decoder_.next(now_ms());
  }

  // Hands what the terminal sent within `timeout_ms` to the decoder.
  void take_bytes(int timeout_ms) {
    std::array<char, kReadBlock> bytes{};
    bool interrupted = false;
    const std::size_t got =
        io_.read_input_within(bytes.data(), bytes.size(), timeout_ms, interrupted);
    if (got > 0) decoder_.feed(std::string_view(bytes.data(), got), now_ms());
  }

  bool row_is_blank(const ScreenModel& model, int row) const {
    for (int column = 1; column <= shown_columns_; ++column) {
      const unsigned char ch = model.cell(row, column).ch;
      if (ch != ' ' && ch != 0) return false;
    }
    return true;
  }

  void paint(const ScreenModel& model) {
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (rows <= 0 || columns <= 0) return;
    shown_model_ = &model;
    if (repaint_) {
      // Nothing the terminal shows can be trusted (it was resized, reflowed, given to the
      // shell): every cell is sent again.
      werase(stdscr);
      clearok(curscr, TRUE);
    }
    const int shown_rows = std::min(rows, kScreenRows);
    shown_columns_ = std::min(columns, kScreenColumns);
    const int cursor_column = std::min(model.column(), kScreenColumns);
    top_ = follow(top_, model.row(), shown_rows, kScreenRows);
    const int left = cursor_row_start(cursor_column, shown_columns_);

    std::array<cchar_t, kScreenColumns> line{};
    for (int view_row = 0; view_row < shown_rows; ++view_row) {
      for (int view_column = 0; view_column < shown_columns_; ++view_column) {
        const int model_row = top_ + view_row;
        const Cell& cell =
            model.cell(model_row, (model_row == model.row() ? left : 1) + view_column);
        const CellStyle style = cell_style(cell.attribute, depth_);
        attr_t attributes = A_NORMAL;
        if (style.bold) attributes |= A_BOLD;
        if (style.blink) attributes |= A_BLINK;
        const wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
        const short pair = style.pair == 0 ? grey_pair_ : style.pair;
        setcchar(&line[view_column], text, attributes, pair, nullptr);
      }
      mvwadd_wchnstr(stdscr, view_row, 0, line.data(), shown_columns_);
    }
    show_size_note(model, rows, columns);
    wmove(stdscr, model.row() - top_, cursor_column - left);
    wrefresh(stdscr);
    painted_version_ = model.version();
    repaint_ = false;
  }

  // A terminal smaller than the screen says why part of it is out of sight: below the screen
  // when there is room, else on its last row while that row shows nothing and the cursor is
  // elsewhere. It never hides a character of the dialogue.
  void show_size_note(const ScreenModel& model, int rows, int columns) {
    if (rows >= kScreenRows && columns >= kScreenColumns) return;
    int note_row = kScreenRows;
    if (rows <= kScreenRows) {
      note_row = rows - 1;
      const int model_row = top_ + note_row;
      if (model_row == model.row() || !row_is_blank(model, model_row)) return;
    }
    wattron(stdscr, A_REVERSE);
    mvwaddnstr(stdscr, note_row, 0, kSizeNote, columns);
    wattroff(stdscr, A_REVERSE);
  }

  SCREEN* screen_;
  TerminalIo& io_;
  KeyDecoder decoder_;
  std::deque<Key> typed_;  // keys taken in while the program was busy
  bool alternate_screen_;
  bool ended_ = false;
  bool repaint_ = true;
  bool inserting_ = false;
  bool inserting_after_resume_ = false;
  std::uint64_t painted_version_ = 0;
  const ScreenModel* shown_model_ = nullptr;  // the model last painted
  ColorDepth depth_ = ColorDepth::None;
  short grey_pair_ = 0;
  int top_ = 1;  // the model row at the terminal's top row
  int shown_columns_ = kScreenColumns;
  std::array<wchar_t, 256> glyphs_{};
};

}  // namespace

std::unique_ptr<ConsoleFace> make_process_face(TerminalIo& io) {
  if (io.at_terminal()) {
    // A terminal curses does not know runs in line mode rather than not at all.
    if (std::unique_ptr<ConsoleFace> face = CursesFace::open(io)) return face;
  }
  return make_line_face(io);
}

}  // namespace mapdb
