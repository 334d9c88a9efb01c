#pragma once
// The 25 x 80 text screen as a model: cells of a character and an attribute byte, the cursor,
// the current colours and the text window of rows 1..24. It holds the truth of what the
// screen shows; the faces of the console only show it or stream what is written to it.

#include <array>
#include <cstdint>
#include <string>

namespace mapdb {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kWindowRows = 24;  // the text window; row 25 lies outside it

struct Cell {
  unsigned char ch = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What a face hears of the writing done to the model, in order.
class ScreenListener {
 public:
  virtual ~ScreenListener() = default;
  // A face that shows the model itself (rather than streaming what is written) hears nothing.
  virtual void char_written(unsigned char ch) { (void)ch; }
  virtual void line_ended() {}
  // The screen was cleared or the cursor placed: a stream face ends its current line.
  virtual void cursor_placed() {}
};

class ScreenModel {
 public:
  ScreenModel();

  void set_listener(ScreenListener* listener) noexcept { listener_ = listener; }

  // Writes one character at the cursor in the current colours (a line end first when the
  // cursor stands past column 80).
  void write_char(unsigned char ch);
  // Column 1 of the next row; on row 24 or 25 the window scrolls and the cursor goes to row 24.
  void line_end();
  void clear();
  // 1-based row and column; no range check here (the console checks its arguments).
  void place_cursor(int row, int column);
  // Blanks one row in the current colours.
  void blank_row(int row);

  int row() const noexcept { return row_; }
  // The cursor column, 1..81 (81: past column 80 after a character written in column 80).
  int column() const noexcept { return column_; }

  std::uint8_t attribute() const noexcept { return attribute_; }
  void set_attribute(std::uint8_t attribute) noexcept { attribute_ = attribute; }

  const Cell& cell(int row, int column) const noexcept { return cells_[row - 1][column - 1]; }
  // The characters of one row, 80 of them (for tests and the stream face).
  std::string row_text(int row) const;
  // The last column of the row that shows a character (byte 0 shows as a blank); 0 when the
  // row shows nothing.
  int last_shown_column(int row) const noexcept;

  // A counter that changes whenever anything on the screen or the cursor changes, so a face
  // repaints only when needed.
  std::uint64_t version() const noexcept { return version_; }

 private:
  void scroll_window();

  std::array<std::array<Cell, kScreenColumns>, kScreenRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  std::uint8_t attribute_ = 0x07;
  ScreenListener* listener_ = nullptr;
  std::uint64_t version_ = 0;
};

}  // namespace mapdb
