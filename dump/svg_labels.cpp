/*
 * Keeps the labels of a page apart by remembering the box of whatever has been drawn. The page is
 * cut into square cells that list the boxes reaching into them, so a new box is compared only with
 * those in the cells it touches. Boxes are taken for good and never moved: whatever must win its
 * place has to be taken before labels are placed, and the order of calls decides who gets the
 * room.
 */
#include "dump/svg_labels.h"

#include <algorithm>
#include <cmath>

namespace mapdb {
namespace {

constexpr double kCell = 32.0;
// The advance of a character as a share of the font size: 0.64 is a digit of the widest
// common sans-serif faces; the ascent and descent likewise.
constexpr double kAdvance = 0.64;
constexpr double kAscent = 0.78;
constexpr double kDescent = 0.22;

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    // Continuation bytes (10xxxxxx) are skipped, so a two-byte "é" counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;  // UTF-8: one per character
  }
  return n;
}

bool finite(const PageBox& box) {
  return std::isfinite(box.left) && std::isfinite(box.top) && std::isfinite(box.right) &&
         std::isfinite(box.bottom);
}

// Strict comparisons: boxes that merely share an edge do not overlap.
bool overlap(const PageBox& a, const PageBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

PageBox text_box(double left, double baseline, std::string_view text, double font_size) {
  const double width = kAdvance * font_size * static_cast<double>(characters(text));
  return {left, baseline - kAscent * font_size, left + width, baseline + kDescent * font_size};
}

double text_left(double x, std::string_view anchor, std::string_view text, double font_size) {
  const double width = kAdvance * font_size * static_cast<double>(characters(text));
  if (anchor == "end") return x - width;
  if (anchor == "middle") return x - width / 2.0;
  return x;
}

// At least one column and one row, or `columns_ - 1` in cell() would wrap round. A width of 400
// gives 13 columns, the last one partly used.
LabelPlaces::LabelPlaces(double width, double bottom)
    : width_(width),
      bottom_(bottom),
      columns_(static_cast<std::size_t>(std::max(1.0, std::ceil(width / kCell)))),
      rows_(static_cast<std::size_t>(std::max(1.0, std::ceil(bottom / kCell)))),
      cells_(columns_ * rows_) {}

std::size_t LabelPlaces::cell(double x, double y) const {
  // Clamped while still a double, as casting a negative value to an unsigned type is undefined.
  // Positions off the page fall into the border cells.
  const auto column = static_cast<std::size_t>(
      std::clamp(std::floor(x / kCell), 0.0, static_cast<double>(columns_ - 1)));
  const auto row = static_cast<std::size_t>(
      std::clamp(std::floor(y / kCell), 0.0, static_cast<double>(rows_ - 1)));
  return row * columns_ + column;
}

template <typename F>
void LabelPlaces::for_cells(const PageBox& box, F&& f) const {
  // Needs a finite box with left <= right and top <= bottom. Both corner cells are included: 30 to
  // 70 across visits columns 0, 1 and 2.
  const std::size_t first = cell(box.left, box.top);
  const std::size_t last = cell(box.right, box.bottom);
  for (std::size_t row = first / columns_; row <= last / columns_; ++row) {
    for (std::size_t column = first % columns_; column <= last % columns_; ++column) {
      f(row * columns_ + column);
    }
  }
}

bool LabelPlaces::free(const PageBox& box) const {
  // NaN would pass the page test below, since each of its comparisons is false.
  if (!finite(box)) return false;
  if (box.left < 0.0 || box.top < 0.0 || box.right > width_ || box.bottom > bottom_) return false;
  bool clear = true;
  for_cells(box, [&](std::size_t index) {
    // for_cells cannot be stopped early, so the remaining cells are skipped here.
    if (!clear) return;
    for (const std::uint32_t k : cells_[index]) {
      if (overlap(box, boxes_[k])) {
        clear = false;
        return;
      }
    }
  });
  return clear;
}

void LabelPlaces::take(const PageBox& box) {
  if (!finite(box)) return;  // off any page: nothing to keep clear
  const auto k = static_cast<std::uint32_t>(boxes_.size());
  boxes_.push_back(box);
  for_cells(box, [&](std::size_t index) { cells_[index].push_back(k); });
}

void LabelPlaces::take_dot(double x, double y) {
  const double r = kDotRadius + 0.5;  // the dot with its outline
  take({x - r, y - r, x + r, y + r});
}

std::optional<std::pair<double, double>> LabelPlaces::place(double x, double y,
                                                            std::string_view text) {
  const PageBox size = text_box(0.0, 0.0, text, kFontSize);
  const double w = size.right;
  const double up = -size.top;      // ascent
  const double down = size.bottom;  // descent
  // The dot's own box reaches 2.5 from its centre; a gap of 3.5 keeps its label clear of it.
  const double gap = kDotRadius + 1.5;
  // Beside the dot: up right first, as a reader looks for it, then round the dot.
  const std::pair<double, double> places[] = {
      {x + gap, y - gap + down - 1.0},             // up right
      {x + gap, y + gap + up - 1.0},               // down right
      {x - gap - w, y - gap + down - 1.0},         // up left
      {x - gap - w, y + gap + up - 1.0},           // down left
      {x + gap + 1.0, y + (up - down) / 2.0},      // right
      {x - gap - 1.0 - w, y + (up - down) / 2.0},  // left
      {x - w / 2.0, y - gap - down},               // above
      {x - w / 2.0, y + gap + up},                 // below
  };
  for (const auto& [left, baseline] : places) {
    const PageBox box = text_box(left, baseline, text, kFontSize);
    if (free(box)) {
      take(box);
      return std::make_pair(left, baseline);
    }
  }
  return std::nullopt;
}

}  // namespace mapdb
