// An SVG picture of the sheet: its points as dots coloured by their codes (hollow outside the
// sheet) and labelled with their identifiers where a label has room; over them the title
// block, the sheet's outline through the four corners with ticks at round values along it and
// the corner coordinates; then a scale bar, a north arrow, the legend of the codes and the
// notes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "dump/dump_text.h"
#include "dump/dump_writer.h"
#include "dump/output_block.h"
#include "dump/page_number.h"
#include "dump/svg_furniture.h"
#include "dump/svg_labels.h"
#include "dump/svg_page.h"
#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"
#include "mapdb/title_text.h"

namespace mapdb {
namespace {

// The notes: points outside the sheet, labels left out.
constexpr std::size_t kNotes = 2;

struct Dot {
  double x;
  double y;
  const char* colour;
  bool outside;
  std::string label;
};

// Whether (x, y) lies in the quadrilateral, its edges included.
bool inside(const double (&px)[4], const double (&py)[4], double x, double y) {
  bool in = false;
  for (int i = 0, j = 3; i < 4; j = i++) {
    const double cross = (px[j] - px[i]) * (y - py[i]) - (py[j] - py[i]) * (x - px[i]);
    const double scale = std::max({std::fabs(px[j] - px[i]), std::fabs(py[j] - py[i]), 1e-300});
    const bool on_line = std::fabs(cross) <= 1e-12 * scale * scale;
    if (on_line && x >= std::min(px[i], px[j]) && x <= std::max(px[i], px[j]) &&
        y >= std::min(py[i], py[j]) && y <= std::max(py[i], py[j])) {
      return true;
    }
    if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) {
      in = !in;
    }
  }
  return in;
}

// The dots of a code (or of the further codes) are drawn together, the codes with more points
// first: the fewer dots of a rarer code lie on top, and no code hides another entirely.
std::vector<std::size_t> drawing_order(const std::vector<CodeCount>& legend,
                                       std::uint64_t other_points) {
  std::vector<std::uint64_t> counts;
  for (const CodeCount& code : legend) counts.push_back(code.points);
  counts.push_back(other_points);  // the further codes, last of the legend
  std::vector<std::size_t> order(counts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return counts[x] > counts[y]; });
  return order;
}

// The radius of the dots: that of a labelled picture up to the points it labels; beyond, as
// much smaller as keeps the area of all dots that of so many (a crowded code still shows
// between the rarer ones drawn over it), and at least half a unit.
double dot_radius(std::uint64_t points) {
  if (points <= kMostLabelledPoints) return LabelPlaces::kDotRadius;
  const double share = static_cast<double>(kMostLabelledPoints) / static_cast<double>(points);
  return std::max(0.5, LabelPlaces::kDotRadius * std::sqrt(share));
}

class SvgWriter final : public DumpWriter {
 public:
  SvgWriter(std::ostream& out, const PictureContents& contents)
      : out_(out),
        contents_(contents),
        legend_(contents.codes),
        labelled_(contents.points <= kMostLabelledPoints),
        text_(out) {
    std::sort(legend_.begin(), legend_.end(),
              [](const CodeCount& x, const CodeCount& y) { return x.code < y.code; });
    order_ = drawing_order(legend_, contents_.other_points);
    held_.resize(2 * order_.size());
    // In hundredths, as the page's numbers; a hollow dot's ring a quarter of its width.
    const double radius = std::round(dot_radius(contents.points) * 100.0) / 100.0;
    filled_ = "\" r=\"" + real_text(radius);
    hollow_ = filled_ + "\" fill=\"none\" stroke=\"";
    filled_ += "\" fill=\"";
    ring_ = "\" stroke-width=\"" + real_text(std::round(radius * 50.0) / 100.0) + "\"/>";
    if (labelled_) dots_.reserve(contents.points);
  }

  void begin(const DumpHeader& header) override {
    variant_ = header.variant;
    for (int row = 0; row < 4; ++row) {
      corner_x_[row] = drawing_x(variant_, header.corners[row].first, header.corners[row].second);
      corner_y_[row] = drawing_y(variant_, header.corners[row].first, header.corners[row].second);
    }
    const std::size_t entries = legend_.size() + (contents_.other_points > 0 ? 1 : 0);
    page_ = std::make_unique<SvgPage>(variant_, contents_.extent, entries, kNotes);
    places_ = std::make_unique<LabelPlaces>(page_->width(), page_->footer_top());
    const std::string title = title_text(header.title);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    append_page_number(text, page_->width());
    text += "\" height=\"";
    append_page_number(text, page_->height());
    text += "\" viewBox=\"0 0 ";
    append_page_number(text, page_->width());
    text += ' ';
    append_page_number(text, page_->height());
    text += "\">\n<title>" + xml_text(title) + "</title>\n";
    text += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    text += "<g class=\"points\" font-family=\"sans-serif\" font-size=\"10\">\n";
    text_.append(text);
    // The furniture takes its places first, and is drawn over the dots at the end.
    append_title_block(furniture_, title, header.name, header.counts.point_count,
                       contents_.reference_system);
    places_->take({0.0, 0.0, page_->width(), 46.0});
    take_edges(header.corners);
    append_corner_labels(furniture_, *page_, variant_, header.corners, *places_);
    append_ticks(furniture_, *page_, variant_, header.corners, *places_);
    // Last: a corner label's white box beside a slanting edge leaves the outline whole.
    append_sheet(header.corners);
  }

  void point(const PointEntry& point) override {
    if (!point.has_coordinates) return;  // nothing to place
    const double x = page_->x(point.latitude_or_x, point.longitude_or_y);
    const double y = page_->y(point.latitude_or_x, point.longitude_or_y);
    const std::size_t group = group_of(point.code);
    const bool outside = !inside(corner_x_, corner_y_,
                                 drawing_x(variant_, point.latitude_or_x, point.longitude_or_y),
                                 drawing_y(variant_, point.latitude_or_x, point.longitude_or_y));
    if (outside) ++outside_;
    if (labelled_) {
      // Held until every dot is known: a label must cover none.
      places_->take_dot(x, y);
      dots_.push_back({x, y, group, outside, real_text(point.identifier), std::nullopt});
      return;
    }
    if (group != order_.front()) {
      const auto held_x = page_hundredths(x);
      const auto held_y = page_hundredths(y);
      if (held_x && held_y) {
        held_[2 * group + outside].push_back({*held_x, *held_y});
        return;
      }
      // Beyond any page (the data base changed since it was surveyed): drawn at once.
    }
    write_dot(x, y, group, outside);
  }

  void end() override {
    if (labelled_) {
      write_labelled_dots();
    } else {
      for (std::size_t i = 1; i < order_.size(); ++i) {
        for (const bool outside : {true, false}) {
          for (const HeldDot& dot : held_[2 * order_[i] + outside]) {
            write_dot(dot.x, dot.y, order_[i], outside);
          }
        }
      }
    }
    std::string text = "</g>\n" + furniture_;
    append_scale_bar(text, *page_, variant_);
    append_north_arrow(text, *page_, variant_);
    append_legend(text, *page_, legend_, contents_.other_points);
    append_notes(text, *page_, notes());
    text += "</svg>\n";
    text_.append(text);
    text_.write_out();
    out_.flush();
  }

 private:
  struct Dot {
    double x;
    double y;
    std::size_t group;
    bool outside;
    std::string label;
    std::optional<std::pair<double, double>> place;  // of the label
  };
  // A dot held back until its code's turn, its position in hundredths of the page.
  struct HeldDot {
    std::int32_t x;
    std::int32_t y;
  };
  static constexpr std::size_t kDotRoom = 2 * kPageNumberRoom + 96;

  void append_sheet(const CornerTable& corners) {
    furniture_ +=
        "<polygon class=\"sheet\" fill=\"none\" stroke=\"black\" stroke-width=\"1\" points=\"";
    for (int row = 0; row < 4; ++row) {
      if (row > 0) furniture_ += ' ';
      append_page_number(furniture_, page_->x(corners[row].first, corners[row].second));
      furniture_ += ',';
      append_page_number(furniture_, page_->y(corners[row].first, corners[row].second));
    }
    furniture_ += "\"/>\n";
  }

  // A label across the sheet's edge would be hard to read: each edge takes its line, a
  // slanting one (of a planar sheet) in pieces of 4 units.
  void take_edges(const CornerTable& corners) {
    for (int row = 0; row < 4; ++row) {
      const int next = (row + 1) % 4;
      const double x0 = page_->x(corners[row].first, corners[row].second);
      const double y0 = page_->y(corners[row].first, corners[row].second);
      const double x1 = page_->x(corners[next].first, corners[next].second);
      const double y1 = page_->y(corners[next].first, corners[next].second);
      const bool along = std::fabs(x0 - x1) < 0.01 || std::fabs(y0 - y1) < 0.01;
      const double length = std::hypot(x1 - x0, y1 - y0);
      const int pieces =
          along || !(length < 4000.0) ? 1 : std::max(1, static_cast<int>(std::ceil(length / 4.0)));
      for (int k = 0; k < pieces; ++k) {
        const double t0 = static_cast<double>(k) / pieces;
        const double t1 = static_cast<double>(k + 1) / pieces;
        const double ax = x0 + t0 * (x1 - x0);
        const double ay = y0 + t0 * (y1 - y0);
        const double bx = x0 + t1 * (x1 - x0);
        const double by = y0 + t1 * (y1 - y0);
        places_->take({std::min(ax, bx) - 0.5, std::min(ay, by) - 0.5, std::max(ax, bx) + 0.5,
                       std::max(ay, by) + 0.5});
      }
    }
  }

  // Each label placed in the order of the points, then the dots drawn code by code.
  void write_labelled_dots() {
    for (Dot& dot : dots_) {
      dot.place = places_->place(dot.x, dot.y, dot.label);
      if (!dot.place) ++left_out_;
    }
    for (const std::size_t group : order_) {
      for (const Dot& dot : dots_) {
        if (dot.group != group) continue;
        write_dot(dot.x, dot.y, group, dot.outside, false);
        if (dot.place) {
          char* at = text_.room(2 * kPageNumberRoom + 32);
          at = put(at, "<text x=\"");
          at = write_page_number(at, dot.place->first);
          at = put(at, "\" y=\"");
          at = write_page_number(at, dot.place->second);
          text_.advance_to(put(at, "\">"));
          text_.append(xml_text(dot.label));
          text_.append("</text>");
        }
        text_.append("\n");
      }
    }
  }

  // The circle of a dot, at a position of the page or at one held in hundredths.
  template <typename Position>
  void write_dot(Position x, Position y, std::size_t group, bool outside, bool line_end = true) {
    char* at = text_.room(kDotRoom);
    at = put(at, "<circle cx=\"");
    at = write_position(at, x);
    at = put(at, "\" cy=\"");
    at = write_position(at, y);
    const char* colour = code_colour(group < legend_.size() ? group : kColouredCodes);
    if (outside) {
      // Hollow: a point beyond the sheet's edges; what lies beneath shows through.
      at = put(at, hollow_);
      at = put(at, colour);
      at = put(at, ring_);
    } else {
      at = put(at, filled_);
      at = put(at, colour);
      at = put(at, "\"/>");
    }
    if (line_end) *at++ = '\n';
    text_.advance_to(at);
  }
  static char* write_position(char* at, double x) noexcept { return write_page_number(at, x); }
  static char* write_position(char* at, std::int32_t x) noexcept {
    return write_page_hundredths(at, x);
  }

  std::vector<std::string> notes() const {
    std::vector<std::string> notes;
    const auto points = [](std::uint64_t n) {
      return std::to_string(n) + (n == 1 ? " point" : " points");
    };
    if (contents_.points == 0) {
      notes.push_back("no points to draw");
    } else if (outside_ == 0) {
      notes.push_back("every point lies on the sheet");
    } else {
      notes.push_back(points(outside_) + " outside the sheet, drawn hollow");
    }
    if (!labelled_) {
      notes.push_back(points(contents_.points) +
                      ": their identifiers are left out (labels are "
                      "placed up to " +
                      std::to_string(kMostLabelledPoints) + " points)");
    } else if (left_out_ > 0) {
      notes.push_back(std::to_string(left_out_) + (left_out_ == 1 ? " label" : " labels") +
                      " left out: no place beside the dot was free");
    } else if (contents_.points > 0) {
      notes.push_back("every point labelled with its identifier");
    }
    return notes;
  }

  // The index of the code in the legend; the further codes share the one after it.
  std::size_t group_of(float code) const {
    for (std::size_t i = 0; i < legend_.size(); ++i) {
      if (legend_[i].code == code) return i;
    }
    return legend_.size();
  }

  std::ostream& out_;
  PictureContents contents_;
  std::vector<CodeCount> legend_;  // the coloured codes, smallest first
  bool labelled_;
  std::vector<std::size_t> order_;  // the groups of dots (legend entries), first drawn first
  MapVariant variant_ = MapVariant::Geographic;
  double corner_x_[4] = {};
  double corner_y_[4] = {};
  std::unique_ptr<SvgPage> page_;
  std::unique_ptr<LabelPlaces> places_;
  std::string furniture_;
  // The parts of a dot's element around its colour: filled, and hollow with its ring's width.
  std::string filled_;
  std::string hollow_;
  std::string ring_;
  std::vector<Dot> dots_;
  // Outside the labelled pictures: the dots of every group but the first drawn, those off
  // the sheet and those on it; deques, that grow without copying.
  std::vector<std::deque<HeldDot>> held_;
  std::uint64_t outside_ = 0;
  std::uint64_t left_out_ = 0;
  OutputBlock text_;
};

}  // namespace

std::unique_ptr<DumpWriter> make_svg_writer(std::ostream& out, const PictureContents& contents) {
  return std::make_unique<SvgWriter>(out, contents);
}

}  // namespace mapdb
