#include "services/console/line_editor.h"

#include <algorithm>
#include <csignal>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/console/console.h"
#include "services/console/console_face.h"
#include "services/console/screen_model.h"
#include "services/errors/stop_signals.h"

namespace mapdb {
namespace {

constexpr std::string_view kBreakText = "*Break*";
constexpr int kTabWidth = 8;

bool is_word_char(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Where the entry's characters stand on the screen. The entry starts at the cursor as it was
// found and runs over as many rows as it needs; when it grows past the last row of the text
// window, the window scrolls and the rows it already holds move up with it.
class EntryLayout {
 public:
  EntryLayout(ScreenModel& screen)
      : screen_(screen), start_column_(screen.column()), rows_{screen.row()} {}

  // The cell of character i.
  std::pair<int, int> cell(int i) const {
    const int first = first_row_room();
    if (i < first) return {rows_[0], start_column_ + i};
    const int j = i - first;
    return {rows_[static_cast<std::size_t>(1 + j / kScreenColumns)], 1 + j % kScreenColumns};
  }

  // The cursor in front of character i of an entry of `length` characters: on that
  // character, or just after the last one (past column 80 when it stands there).
  std::pair<int, int> cursor(int i, int length) const {
    if (i < length) return cell(i);
    if (length == 0) return {rows_[0], start_column_};
    auto [row, column] = cell(length - 1);
    return {row, column + 1};
  }

  // Makes room on the screen for `length` characters.
  void reserve(int length) {
    const int first = first_row_room();
    const std::size_t needed =
        length <= first
            ? 1
            : static_cast<std::size_t>(1 + (length - first + kScreenColumns - 1) / kScreenColumns);
    while (rows_.size() < needed) add_row();
  }

 private:
  // Columns left on the entry's first row (none when the cursor stood past column 80).
  int first_row_room() const { return kScreenColumns + 1 - start_column_; }

  void add_row() {
    const int last = rows_.back();
    if (last < kWindowRows) {
      rows_.push_back(last + 1);
      return;
    }
    // A line end on row 24 (or on row 25, which itself never moves) scrolls the window.
    screen_.place_cursor(kWindowRows, 1);
    screen_.line_end();
    for (int& row : rows_) {
      if (row <= kWindowRows) --row;
    }
    rows_.push_back(kWindowRows);
  }

  ScreenModel& screen_;
  int start_column_;
  std::vector<int> rows_;
};

class LineEditor {
 public:
  LineEditor(ConsoleFace& face, ScreenModel& screen)
      : face_(face), screen_(screen), layout_(screen_) {}

  std::string run() {
    for (;;) {
      const Key key = face_.read_key(screen_);
      if (key.is_break()) break_entry();
      if (key.code == Key::Code::Enter) return enter();
      edit(key);
      show();
      face_.show_insert_mode(insert_);
    }
  }

 private:
  // One editing key, one method, as the key table says.
  void edit(const Key& key) {
    switch (key.code) {
      case Key::Code::Char:
        type(std::string(1, static_cast<char>(key.ch)));
        break;
      case Key::Code::Tab:
        type(std::string(static_cast<std::size_t>(kTabWidth - pos_ % kTabWidth), ' '));
        break;
      case Key::Code::Backspace:
        backspace();
        break;
      case Key::Code::Del:
        if (pos_ < length()) text_.erase(static_cast<std::size_t>(pos_), 1);
        break;
      case Key::Code::Ins:
        insert_ = !insert_;
        break;
      case Key::Code::Left:
        move_to(std::max(pos_ - 1, 0));
        break;
      case Key::Code::Right:
        move_to(std::min(pos_ + 1, length()));
        break;
      case Key::Code::CtrlLeft:
        move_to(word_start_before());
        break;
      case Key::Code::CtrlRight:
        move_to(word_start_after());
        break;
      case Key::Code::Home:
        move_to(0);
        break;
      case Key::Code::End:
        move_to(length());
        break;
      case Key::Code::CtrlEnd:
        erase_to_end();
        break;
      case Key::Code::Esc:
        erase_entry();
        break;
      case Key::Code::NoGlyph:
        face_.bell();  // a character the screen cannot show cannot be typed
        break;
      case Key::Code::Enter:      // ends the entry, handled by run
      case Key::Code::CtrlBreak:  // a break, handled by run
      case Key::Code::Suspend:    // the terminal's own keys, handled by the face
      case Key::Code::Redraw:
      case Key::Code::Other:
        break;
    }
  }

  std::string enter() {
    pos_ = length();
    show();
    face_.show_insert_mode(false);
    return std::move(text_);
  }

  // At the start of the entry it takes the character under the cursor.
  void backspace() {
    if (pos_ > 0) {
      --pos_;
      text_.erase(static_cast<std::size_t>(pos_), 1);
    } else if (!text_.empty()) {
      text_.erase(0, 1);
    }
  }

  // Every cursor movement ends inserting.
  void move_to(int pos) {
    pos_ = pos;
    insert_ = false;
  }

  int word_start_before() const {
    int pos = pos_;
    while (pos > 0 && !is_word_char(text_[pos - 1])) --pos;
    while (pos > 0 && is_word_char(text_[pos - 1])) --pos;
    return pos;
  }

  int word_start_after() const {
    int pos = pos_;
    while (pos < length() && is_word_char(text_[pos])) ++pos;
    while (pos < length() && !is_word_char(text_[pos])) ++pos;
    return pos;
  }

  void erase_to_end() {
    text_.erase(static_cast<std::size_t>(pos_));
    insert_ = false;
  }

  void erase_entry() {
    text_.clear();
    move_to(0);
  }

  int length() const noexcept { return static_cast<int>(text_.size()); }

  // Typed characters at the cursor, inserted or overwriting by the mode; all of them or, when
  // the entry would grow past its limit, none and the bell.
  void type(const std::string& chars) {
    const int n = static_cast<int>(chars.size());
    const int new_length = insert_ ? length() + n : std::max(length(), pos_ + n);
    if (new_length > kMaxReplyLength) {
      face_.bell();
      return;
    }
    if (insert_) {
      text_.insert(static_cast<std::size_t>(pos_), chars);
    } else {
      text_.resize(static_cast<std::size_t>(new_length), ' ');
      text_.replace(static_cast<std::size_t>(pos_), chars.size(), chars);
    }
    pos_ += n;
  }

  [[noreturn]] void break_entry() {
    pos_ = length();
    show();
    face_.show_insert_mode(false);
    face_.discard_typeahead();
    end_entry_with_break(face_, screen_);
  }

  // Brings the entry's cells up to date (blanking those it no longer covers) and puts the
  // cursor in front of the character it stands at.
  void show() {
    layout_.reserve(length());
    const int cells = std::max(length(), shown_);
    for (int i = 0; i < cells; ++i) {
      const auto [row, column] = layout_.cell(i);
      if (row < 1) continue;  // scrolled off the top
      const unsigned char ch = i < length() ? static_cast<unsigned char>(text_[i]) : ' ';
      const Cell& now = screen_.cell(row, column);
      if (now.ch == ch && now.attribute == screen_.attribute()) continue;
      screen_.place_cursor(row, column);
      screen_.write_char(ch);
    }
    shown_ = length();
    const auto [row, column] = layout_.cursor(pos_, length());
    if (row != screen_.row() || column != screen_.column()) screen_.place_cursor(row, column);
  }

  ConsoleFace& face_;
  ScreenModel& screen_;
  EntryLayout layout_;
  std::string text_;
  int pos_ = 0;
  int shown_ = 0;
  bool insert_ = false;  // every entry starts overwriting
};

}  // namespace

std::string edit_line(ConsoleFace& face, ScreenModel& screen) {
  return LineEditor(face, screen).run();
}

void end_entry_with_break(ConsoleFace& face, ScreenModel& screen) {
  for (char ch : kBreakText) screen.write_char(static_cast<unsigned char>(ch));
  face.flush(screen);
  throw ProgramStop{SIGINT, true};
}

}  // namespace mapdb
