#include "services/console/screen_model.h"

namespace mapdb {

ScreenModel::ScreenModel() {
  for (auto& row : cells_) row.fill(Cell{' ', attribute_});
}

void ScreenModel::write_char(unsigned char ch) {
  // A character after column 80 starts the next row; the line end is a real one, so a stream
  // face sees it too.
  if (column_ > kScreenColumns) line_end();
  cells_[row_ - 1][column_ - 1] = Cell{ch, attribute_};
  ++column_;
  ++version_;
  if (listener_ != nullptr) listener_->char_written(ch);
}

void ScreenModel::line_end() {
  // Row 25 lies outside the text window: a line end there scrolls the window like one on
  // row 24 and leaves row 25 as it is.
  if (row_ >= kWindowRows) {
    scroll_window();
    row_ = kWindowRows;
  } else {
    ++row_;
  }
  column_ = 1;
  ++version_;
  if (listener_ != nullptr) listener_->line_ended();
}

void ScreenModel::clear() {
  for (int row = 1; row <= kScreenRows; ++row) blank_row(row);
  row_ = 1;
  column_ = 1;
  ++version_;
  if (listener_ != nullptr) listener_->cursor_placed();
}

void ScreenModel::place_cursor(int row, int column) {
  row_ = row;
  column_ = column;
  ++version_;
  if (listener_ != nullptr) listener_->cursor_placed();
}

void ScreenModel::blank_row(int row) {
  cells_[row - 1].fill(Cell{' ', attribute_});
  ++version_;
}

std::string ScreenModel::row_text(int row) const {
  std::string text;
  text.reserve(kScreenColumns);
  for (const Cell& cell : cells_[row - 1]) text.push_back(static_cast<char>(cell.ch));
  return text;
}

int ScreenModel::last_shown_column(int row) const noexcept {
  int last = kScreenColumns;
  while (last > 0 && (cell(row, last).ch == ' ' || cell(row, last).ch == 0)) --last;
  return last;
}

void ScreenModel::scroll_window() {
  for (int row = 1; row < kWindowRows; ++row) cells_[row - 1] = cells_[row];
  blank_row(kWindowRows);
}

}  // namespace mapdb
