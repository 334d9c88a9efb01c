#pragma once
// Where the texts of a picture go so that none covers another: every text, dot and corner
// label drawn takes its box on the page, and a point's label is tried at eight places around
// its dot, the first free one taken.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mapdb {

struct PageBox {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

// The box a text of the sans-serif face takes, from its left end and baseline: wide enough
// for the widest common faces, digits included.
PageBox text_box(double left, double baseline, std::string_view text, double font_size);
// The left end of a text drawn with that anchor ("start", "middle" or "end") at x.
double text_left(double x, std::string_view anchor, std::string_view text, double font_size);

class LabelPlaces {
 public:
  static constexpr double kFontSize = 10.0;
  static constexpr double kDotRadius = 2.0;

  // Texts are kept inside the page, above `bottom`.
  LabelPlaces(double width, double bottom);

  // Whether the box lies on the page and covers no box taken.
  bool free(const PageBox& box) const;
  void take(const PageBox& box);
  void take_dot(double x, double y);
  // The left end and baseline of the label beside the dot at (x, y), its place taken; nothing
  // when every place around the dot is taken.
  std::optional<std::pair<double, double>> place(double x, double y, std::string_view text);

 private:
  std::size_t cell(double x, double y) const;
  template <typename F>
  void for_cells(const PageBox& box, F&& f) const;

  double width_;
  double bottom_;
  std::size_t columns_;
  std::size_t rows_;
  std::vector<PageBox> boxes_;
  std::vector<std::vector<std::uint32_t>> cells_;  // the boxes that reach into each cell
};

}  // namespace mapdb
