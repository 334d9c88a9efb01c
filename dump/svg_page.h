#pragma once
// The layout of an SVG picture. From the top: the title block; the labels of the upper
// corners; the drawing of the sheet and its points, scaled to fit 720 by 720 units with north
// (or Y) up, with room around it for the labels of the ticks along its edges; the labels of
// the lower corners; a row with the scale bar and the north arrow; the legend of point codes;
// and the notes (points outside the sheet, labels left out). A geographic sheet is drawn
// with its longitudes shortened by the cosine of its middle latitude, so that its shape on the
// page is its shape on the ground.

#include <cstddef>

#include "dump/dump_writer.h"
#include "mapdb/map_database.h"

namespace mapdb {

class SvgPage {
 public:
  static constexpr double kSide = 40.0;    // where the furniture below the drawing starts
  static constexpr double kMargin = 76.0;  // beside the drawing: room for the tick labels
  static constexpr double kLegendColumn = 160.0;
  static constexpr double kLegendRow = 18.0;
  static constexpr double kFooterRow = 56.0;  // the scale bar and the north arrow

  // legend_entries: the lines of the legend; notes: the lines of notes that follow it.
  SvgPage(MapVariant variant, const DrawingExtent& extent, std::size_t legend_entries,
          std::size_t notes);

  double width() const noexcept { return width_; }
  double height() const noexcept { return height_; }
  // The page position of a coordinate pair of the variant.
  double x(double a, double b) const noexcept;
  double y(double a, double b) const noexcept;

  // The drawing's edges on the page.
  double drawing_top() const noexcept { return top_; }
  double drawing_bottom() const noexcept { return bottom_; }
  double footer_top() const noexcept { return footer_top_; }
  double legend_top() const noexcept { return legend_top_; }
  std::size_t legend_columns() const noexcept { return legend_columns_; }
  double note_top() const noexcept { return note_top_; }
  // Metres (geographic) or data base units (planar) on the ground per unit on the page; 0
  // when the drawing has no extent to measure.
  double ground_per_unit() const noexcept { return ground_per_unit_; }

 private:
  MapVariant variant_;
  double min_x_ = 0.0;
  double min_y_ = 0.0;
  double shrink_ = 1.0;
  double scale_ = 1.0;
  double left_ = kMargin;
  double top_ = 0.0;
  double bottom_ = 0.0;
  double width_ = 0.0;
  double height_ = 0.0;
  double footer_top_ = 0.0;
  double legend_top_ = 0.0;
  std::size_t legend_columns_ = 1;
  double note_top_ = 0.0;
  double ground_per_unit_ = 0.0;
};

}  // namespace mapdb
