// An SVG picture of the sheet: its outline through the four corners, the corner coordinates,
// its points as dots coloured by their codes and labelled with their identifiers (when there
// are few enough of them), a scale bar, a north arrow and the legend of the codes.

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

#include "dump/dump_text.h"
#include "dump/dump_writer.h"
#include "dump/svg_furniture.h"
#include "dump/svg_page.h"
#include "mapdb/real_text.h"
#include "mapdb/title_text.h"

namespace mapdb {
namespace {

class SvgWriter final : public DumpWriter {
 public:
  SvgWriter(std::ostream& out, const PictureContents& contents)
      : out_(out),
        contents_(contents),
        legend_(contents.codes),
        labelled_(contents.points <= kMostLabelledPoints) {
    std::sort(legend_.begin(), legend_.end(),
              [](const CodeCount& x, const CodeCount& y) { return x.code < y.code; });
  }

  void begin(const DumpHeader& header) override {
    variant_ = header.variant;
    const std::size_t entries = legend_.size() + (contents_.other_points > 0 ? 1 : 0);
    page_ = std::make_unique<SvgPage>(variant_, contents_.extent, entries, !labelled_);
    const std::string title = xml_text(title_text(header.title));
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    append_page_number(text, page_->width());
    text += "\" height=\"";
    append_page_number(text, page_->height());
    text += "\" viewBox=\"0 0 ";
    append_page_number(text, page_->width());
    text += ' ';
    append_page_number(text, page_->height());
    text += "\">\n<title>" + title + "</title>\n";
    text += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    text +=
        "<text x=\"40\" y=\"22\" font-family=\"sans-serif\" font-size=\"14\" "
        "xml:space=\"preserve\">" +
        title + "</text>\n";
    text += "<polygon class=\"sheet\" fill=\"none\" stroke=\"black\" stroke-width=\"1\" points=\"";
    for (int row = 0; row < 4; ++row) {
      if (row > 0) text += ' ';
      append_page_number(text, page_->x(header.corners[row].first, header.corners[row].second));
      text += ',';
      append_page_number(text, page_->y(header.corners[row].first, header.corners[row].second));
    }
    text += "\"/>\n";
    append_corner_labels(text, *page_, variant_, header.corners);
    text += "<g class=\"points\" font-family=\"sans-serif\" font-size=\"10\">\n";
    out_ << text;
  }

  void point(const PointEntry& point) override {
    if (!point.has_coordinates) return;  // nothing to place
    const double x = page_->x(point.latitude_or_x, point.longitude_or_y);
    const double y = page_->y(point.latitude_or_x, point.longitude_or_y);
    line_ = "<circle cx=\"";
    append_page_number(line_, x);
    line_ += "\" cy=\"";
    append_page_number(line_, y);
    line_ += "\" r=\"2\" fill=\"";
    line_ += colour_of(point.code);
    line_ += "\"/>";
    if (labelled_) {
      line_ += "<text x=\"";
      append_page_number(line_, x + 3.0);
      line_ += "\" y=\"";
      append_page_number(line_, y - 3.0);
      line_ += "\">";
      line_ += xml_text(real_text(point.identifier));
      line_ += "</text>";
    }
    line_ += '\n';
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }

  void end() override {
    std::string text = "</g>\n";
    append_scale_bar(text, *page_, variant_);
    append_north_arrow(text, *page_, variant_);
    append_legend(text, *page_, legend_, contents_.other_points);
    if (!labelled_) append_labels_note(text, *page_, contents_.points);
    text += "</svg>\n";
    out_ << text;
    out_.flush();
  }

 private:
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
  std::unique_ptr<SvgPage> page_;
  std::string line_;
};

}  // namespace

std::unique_ptr<DumpWriter> make_svg_writer(std::ostream& out, const PictureContents& contents) {
  return std::make_unique<SvgWriter>(out, contents);
}

}  // namespace mapdb
