// An SVG picture of the sheet: a title block, its outline through the four corners with ticks
// at round values along it, the corner coordinates, its points as dots coloured by their
// codes (hollow outside the sheet) and labelled with their identifiers where a label has room,
// a scale bar, a north arrow, the legend of the codes and the notes.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "dump/dump_text.h"
#include "dump/dump_writer.h"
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

class SvgWriter final : public DumpWriter {
 public:
  SvgWriter(std::ostream& out, const PictureContents& contents)
      : out_(out),
        contents_(contents),
        legend_(contents.codes),
        labelled_(contents.points <= kMostLabelledPoints) {
    std::sort(legend_.begin(), legend_.end(),
              [](const CodeCount& x, const CodeCount& y) { return x.code < y.code; });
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
    append_title_block(text, title, header.name, header.counts.point_count,
                       contents_.reference_system);
    places_->take({0.0, 0.0, page_->width(), 46.0});
    text += "<polygon class=\"sheet\" fill=\"none\" stroke=\"black\" stroke-width=\"1\" points=\"";
    for (int row = 0; row < 4; ++row) {
      if (row > 0) text += ' ';
      append_page_number(text, page_->x(header.corners[row].first, header.corners[row].second));
      text += ',';
      append_page_number(text, page_->y(header.corners[row].first, header.corners[row].second));
    }
    text += "\"/>\n";
    // A label across the sheet's edge would be hard to read: the edges that run along the
    // page take their line (a slanting edge of a planar sheet is left free).
    for (int row = 0; row < 4; ++row) {
      const int next = (row + 1) % 4;
      const double x0 = page_->x(header.corners[row].first, header.corners[row].second);
      const double y0 = page_->y(header.corners[row].first, header.corners[row].second);
      const double x1 = page_->x(header.corners[next].first, header.corners[next].second);
      const double y1 = page_->y(header.corners[next].first, header.corners[next].second);
      if (std::fabs(x0 - x1) < 0.01 || std::fabs(y0 - y1) < 0.01) {
        places_->take({std::min(x0, x1) - 0.5, std::min(y0, y1) - 0.5, std::max(x0, x1) + 0.5,
                       std::max(y0, y1) + 0.5});
      }
    }
    append_corner_labels(text, *page_, variant_, header.corners, *places_);
    append_ticks(text, *page_, variant_, header.corners, *places_);
    text += "<g class=\"points\" font-family=\"sans-serif\" font-size=\"10\">\n";
    out_ << text;
  }

  void point(const PointEntry& point) override {
    if (!point.has_coordinates) return;  // nothing to place
    Dot dot{page_->x(point.latitude_or_x, point.longitude_or_y),
            page_->y(point.latitude_or_x, point.longitude_or_y),
            colour_of(point.code),
            !inside(corner_x_, corner_y_,
                    drawing_x(variant_, point.latitude_or_x, point.longitude_or_y),
                    drawing_y(variant_, point.latitude_or_x, point.longitude_or_y)),
            {}};
    if (dot.outside) ++outside_;
    if (labelled_) {
      // Held until every dot is known: a label must cover none.
      dot.label = real_text(point.identifier);
      places_->take_dot(dot.x, dot.y);
      dots_.push_back(std::move(dot));
      return;
    }
    write_dot(dot, std::nullopt);
  }

  void end() override {
    for (const Dot& dot : dots_) {
      const auto place = places_->place(dot.x, dot.y, dot.label);
      if (!place) ++left_out_;
      write_dot(dot, place);
    }
    std::string text = "</g>\n";
    append_scale_bar(text, *page_, variant_);
    append_north_arrow(text, *page_, variant_);
    append_legend(text, *page_, legend_, contents_.other_points);
    append_notes(text, *page_, notes());
    text += "</svg>\n";
    out_ << text;
    out_.flush();
  }

 private:
  void write_dot(const Dot& dot, const std::optional<std::pair<double, double>>& label) {
    line_ = "<circle cx=\"";
    append_page_number(line_, dot.x);
    line_ += "\" cy=\"";
    append_page_number(line_, dot.y);
    line_ += "\" r=\"2\" fill=\"";
    if (dot.outside) {
      // Hollow: a point beyond the sheet's edges.
      line_ += "white\" stroke=\"";
      line_ += dot.colour;
      line_ += "\" stroke-width=\"1\"/>";
    } else {
      line_ += dot.colour;
      line_ += "\"/>";
    }
    if (label) {
      line_ += "<text x=\"";
      append_page_number(line_, label->first);
      line_ += "\" y=\"";
      append_page_number(line_, label->second);
      line_ += "\">";
      line_ += xml_text(dot.label);
      line_ += "</text>";
    }
    line_ += '\n';
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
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

  const char* colour_of(float code) const {
    for (std::size_t i = 0; i < legend_.size(); ++i) {
      if (legend_[i].code == code) return code_colour(i);
    }
    return code_colour(kColouredCodes);
  }

  std::ostream& out_;
  PictureContents contents_;
  std::vector<CodeCount> legend_;  // the coloured codes, smallest first
  bool labelled_;
  MapVariant variant_ = MapVariant::Geographic;
  double corner_x_[4] = {};
  double corner_y_[4] = {};
  std::unique_ptr<SvgPage> page_;
  std::unique_ptr<LabelPlaces> places_;
  std::vector<Dot> dots_;
  std::uint64_t outside_ = 0;
  std::uint64_t left_out_ = 0;
  std::string line_;
};

}  // namespace

std::unique_ptr<DumpWriter> make_svg_writer(std::ostream& out, const PictureContents& contents) {
  return std::make_unique<SvgWriter>(out, contents);
}

}  // namespace mapdb
