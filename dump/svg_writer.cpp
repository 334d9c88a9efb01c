// An SVG picture of the sheet: its outline through the four corners, its points as dots
// labelled with their identifiers, scaled to fit a page of 800 by 800 units with north (or Y)
// up. A geographic sheet is drawn with its longitudes shortened by the cosine of its middle
// latitude, so that its shape on the page is the shape on the ground.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>

#include "dump/dump_text.h"
#include "dump/dump_writer.h"

namespace mapdb {
namespace {

constexpr double kPage = 800.0;
constexpr double kMargin = 40.0;

void append_page_number(std::string& out, double x) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2f", x);
  out += buffer;
}

class SvgWriter final : public DumpWriter {
 public:
  SvgWriter(std::ostream& out, const DrawingExtent& extent) : out_(out), extent_(extent) {}

  void begin(const DumpHeader& header) override {
    variant_ = header.variant;
    place_page();
    const std::string title = xml_text(title_text(header.title));
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    append_page_number(text, width_);
    text += "\" height=\"";
    append_page_number(text, height_);
    text += "\" viewBox=\"0 0 ";
    append_page_number(text, width_);
    text += ' ';
    append_page_number(text, height_);
    text += "\">\n<title>" + title + "</title>\n";
    text += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    text += "<text x=\"" + std::to_string(static_cast<int>(kMargin)) +
            "\" y=\"24\" font-family=\"sans-serif\" font-size=\"14\" xml:space=\"preserve\">" +
            title + "</text>\n";
    text += "<polygon fill=\"none\" stroke=\"black\" stroke-width=\"1\" points=\"";
    for (int row = 0; row < 4; ++row) {
      if (row > 0) text += ' ';
      append_page_point(text, header.corners[row].first, header.corners[row].second, ',');
    }
    text += "\"/>\n<g font-family=\"sans-serif\" font-size=\"10\">\n";
    out_ << text;
  }

  void point(const PointEntry& point) override {
    if (!point.has_coordinates) return;  // nothing to place
    const double x = page_x(point.a, point.b);
    const double y = page_y(point.a, point.b);
    line_ = "<circle cx=\"";
    append_page_number(line_, x);
    line_ += "\" cy=\"";
    append_page_number(line_, y);
    line_ += "\" r=\"2\" fill=\"red\"/><text x=\"";
    append_page_number(line_, x + 3.0);
    line_ += "\" y=\"";
    append_page_number(line_, y - 3.0);
    line_ += "\">";
    line_ += xml_text(real_text(point.identifier));
    line_ += "</text>\n";
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }

  void end() override {
    out_ << "</g>\n</svg>\n";
    out_.flush();
  }

 private:
  // The scale that fits the extent into the page inside its margins.
  void place_page() {
    const double dx = extent_.max_x - extent_.min_x;
    const double dy = extent_.max_y - extent_.min_y;
    if (variant_ == MapVariant::Geographic) {
      const double middle = (extent_.min_y + extent_.max_y) / 2.0;
      shrink_ = std::clamp(std::fabs(std::cos(middle * std::numbers::pi / 180.0)), 0.05, 1.0);
    }
    const double span = std::max(dx * shrink_, dy);
    const double inner = kPage - 2 * kMargin;
    scale_ = span > 0.0 && std::isfinite(span) ? inner / span : 1.0;
    width_ = dx * shrink_ * scale_ + 2 * kMargin;
    height_ = dy * scale_ + 2 * kMargin;
    if (!std::isfinite(width_) || !std::isfinite(height_)) width_ = height_ = kPage;
  }

  double page_x(double a, double b) const {
    return kMargin + (drawing_x(variant_, a, b) - extent_.min_x) * shrink_ * scale_;
  }
  // Y grows down the page.
  double page_y(double a, double b) const {
    return height_ - kMargin - (drawing_y(variant_, a, b) - extent_.min_y) * scale_;
  }

  void append_page_point(std::string& text, double a, double b, char separator) const {
    append_page_number(text, page_x(a, b));
    text += separator;
    append_page_number(text, page_y(a, b));
  }

  std::ostream& out_;
  DrawingExtent extent_;
  MapVariant variant_ = MapVariant::Geographic;
  double shrink_ = 1.0;
  double scale_ = 1.0;
  double width_ = kPage;
  double height_ = kPage;
  std::string line_;
};

}  // namespace

void DrawingExtent::add(double x, double y) {
  if (empty) {
    min_x = max_x = x;
    min_y = max_y = y;
    empty = false;
    return;
  }
  min_x = std::min(min_x, x);
  max_x = std::max(max_x, x);
  min_y = std::min(min_y, y);
  max_y = std::max(max_y, y);
}

double drawing_x(MapVariant variant, double a, double b) noexcept {
  return variant == MapVariant::Geographic ? b : a;
}

double drawing_y(MapVariant variant, double a, double b) noexcept {
  return variant == MapVariant::Geographic ? a : b;
}

std::unique_ptr<DumpWriter> make_svg_writer(std::ostream& out, const DrawingExtent& extent) {
  return std::make_unique<SvgWriter>(out, extent);
}

}  // namespace mapdb
