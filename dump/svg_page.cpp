#include "dump/svg_page.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mapdb/coordinates.h"

namespace mapdb {
namespace {

constexpr double kDrawing = 720.0;  // the longer side of the drawing
constexpr double kTop = 96.0;       // the title block, the upper corners' two label lines, ticks
constexpr double kBelow = 40.0;     // the lower corners' two label lines
constexpr double kMinimumWidth = 400.0;  // room for the footer beside a narrow sheet
constexpr double kBottom = 8.0;
// The length of a degree of latitude on a sphere of the earth's mean radius, 6371.0088 km:
// enough for a scale bar, which holds along the middle latitude of the sheet.
constexpr double kMetresPerDegree = 6371008.8 * std::numbers::pi / 180.0;

}  // namespace

SvgPage::SvgPage(MapVariant variant, const DrawingExtent& extent, std::size_t legend_entries,
                 std::size_t notes)
    : variant_(variant), min_x_(extent.min_x), min_y_(extent.min_y) {
  const double dx = extent.max_x - extent.min_x;
  const double dy = extent.max_y - extent.min_y;
  if (variant_ == MapVariant::Geographic) {
    const double middle = (extent.min_y + extent.max_y) / 2.0;
    shrink_ = std::clamp(std::fabs(std::cos(middle * std::numbers::pi / 180.0)), 0.05, 1.0);
  }
  const double span = std::max(dx * shrink_, dy);
  const bool measurable = span > 0.0 && std::isfinite(span);
  scale_ = measurable ? kDrawing / span : 1.0;
  double drawing_width = dx * shrink_ * scale_;
  double drawing_height = dy * scale_;
  if (!std::isfinite(drawing_width) || !std::isfinite(drawing_height)) {
    drawing_width = drawing_height = kDrawing;
  }
  if (measurable) {
    ground_per_unit_ = (variant_ == MapVariant::Geographic ? kMetresPerDegree : 1.0) / scale_;
  }
  width_ = std::max(drawing_width + 2 * kMargin, kMinimumWidth);
  left_ = (width_ - drawing_width) / 2.0;
  top_ = kTop;
  bottom_ = kTop + drawing_height;
  footer_top_ = bottom_ + kBelow;
  legend_columns_ =
      std::max<std::size_t>(1, static_cast<std::size_t>((width_ - 2 * kSide) / kLegendColumn));
  const std::size_t rows =
      (std::max<std::size_t>(legend_entries, 1) + legend_columns_ - 1) / legend_columns_;
  legend_top_ = footer_top_ + kFooterRow;
  note_top_ = legend_top_ + kLegendRow * static_cast<double>(rows + 1);  // a heading and rows
  height_ = note_top_ + kLegendRow * static_cast<double>(notes) + kBottom;
}

double SvgPage::x(double a, double b) const noexcept {
  return left_ + (drawing_x(variant_, a, b) - min_x_) * shrink_ * scale_;
}

// Y grows down the page.
double SvgPage::y(double a, double b) const noexcept {
  return bottom_ - (drawing_y(variant_, a, b) - min_y_) * scale_;
}

}  // namespace mapdb
