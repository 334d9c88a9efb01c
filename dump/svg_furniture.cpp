#include "dump/svg_furniture.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "dump/dump_text.h"
#include "mapdb/real_text.h"

namespace mapdb {
namespace {

constexpr double kLongestBar = 160.0;

// Ten colours told apart on screen and on paper, and a grey for the rest.
const char* const kColours[kColouredCodes] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                              "#9467bd", "#8c564b", "#e377c2", "#17becf",
                                              "#bcbd22", "#000000"};
const char* const kOtherColour = "#999999";

void append_text_element(std::string& out, double x, double y, const char* anchor,
                         const std::string& text) {
  out += "<text x=\"";
  append_page_number(out, x);
  out += "\" y=\"";
  append_page_number(out, y);
  out += '"';
  if (anchor != nullptr) {
    out += " text-anchor=\"";
    out += anchor;
    out += '"';
  }
  out += '>';
  out += xml_text(text);
  out += "</text>\n";
}

std::string points_text(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " point" : " points");
}

std::string shortest_text(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", x);
  return buffer;
}

}  // namespace

void append_page_number(std::string& out, double x) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2f", x);
  out += buffer;
}

const char* code_colour(std::size_t index) noexcept {
  return index < kColouredCodes ? kColours[index] : kOtherColour;
}

std::string sexagesimal_text(double degrees, bool latitude) {
  const char letter = degrees < 0 ? (latitude ? 'S' : 'W') : (latitude ? 'N' : 'E');
  const double magnitude = std::fabs(degrees);
  // Far beyond any angle (bytes that are no coordinate): the plain number.
  if (!(magnitude < 1e6)) return real_text(degrees);
  const auto hundredths = static_cast<long long>(std::llround(magnitude * 360000.0));
  const long long whole = hundredths / 360000;
  const long long minutes = hundredths / 6000 % 60;
  const long long seconds = hundredths % 6000;
  char buffer[64];
  if (seconds % 100 == 0) {
    std::snprintf(buffer, sizeof buffer, "%lld\u00B0%02lld\u2032%02lld\u2033%c", whole, minutes,
                  seconds / 100, letter);
  } else {
    std::snprintf(buffer, sizeof buffer, "%lld\u00B0%02lld\u2032%02lld.%02lld\u2033%c", whole,
                  minutes, seconds / 100, seconds % 100, letter);
  }
  return buffer;
}

void append_corner_labels(std::string& out, const SvgPage& page, MapVariant variant,
                          const CornerTable& corners) {
  out += "<g class=\"corner-labels\" font-family=\"sans-serif\" font-size=\"10\">\n";
  for (int row = 0; row < 4; ++row) {
    const auto [a, b] = corners[row];
    std::string lines[2];
    if (variant == MapVariant::Geographic) {
      lines[0] = sexagesimal_text(a, true);
      lines[1] = sexagesimal_text(b, false);
    } else {
      lines[0] = "X " + real_text(static_cast<float>(a));
      lines[1] = "Y " + real_text(static_cast<float>(b));
    }
    // Rows 1 and 4 are the upper corners, rows 1 and 2 the western (left) ones: each label
    // lies outside the sheet's edge and runs along it, inwards from its corner.
    const bool upper = row == 0 || row == 3;
    const bool left = row == 0 || row == 1;
    const double x = page.x(a, b);
    const double y = page.y(a, b);
    const double first = upper ? y - 20.0 : y + 14.0;
    for (int line = 0; line < 2; ++line) {
      append_text_element(out, x, first + 12.0 * line, left ? nullptr : "end", lines[line]);
    }
  }
  out += "</g>\n";
}

void append_scale_bar(std::string& out, const SvgPage& page, MapVariant variant) {
  const double per_unit = page.ground_per_unit();
  const double longest = per_unit * kLongestBar;
  if (!(longest > 0.0) || !std::isfinite(longest)) return;  // nothing to measure
  // The longest 1, 2 or 5 times a power of ten that fits.
  const double power = std::pow(10.0, std::floor(std::log10(longest)));
  double length = power;
  for (const double step : {5.0, 2.0}) {
    if (step * power <= longest) {
      length = step * power;
      break;
    }
  }
  const double bar = length / per_unit;
  std::string label;
  if (variant == MapVariant::Planar) {
    label = shortest_text(length) + " units";
  } else if (length >= 1000.0) {
    label = shortest_text(length / 1000.0) + " km";
  } else {
    label = shortest_text(length) + " m";
  }
  const double x = SvgPage::kSide;
  const double y = page.footer_top() + 26.0;
  out += "<g class=\"scale-bar\" font-family=\"sans-serif\" font-size=\"10\">\n";
  for (int half = 0; half < 2; ++half) {
    out += "<rect x=\"";
    append_page_number(out, x + half * bar / 2.0);
    out += "\" y=\"";
    append_page_number(out, y);
    out += "\" width=\"";
    append_page_number(out, bar / 2.0);
    out += half == 0 ? "\" height=\"6\" fill=\"black\" stroke=\"black\"/>\n"
                     : "\" height=\"6\" fill=\"white\" stroke=\"black\"/>\n";
  }
  append_text_element(out, x, y - 4.0, "middle", "0");
  append_text_element(out, x + bar, y - 4.0, "middle", label);
  out += "</g>\n";
}

void append_north_arrow(std::string& out, const SvgPage& page, MapVariant variant) {
  const double x = page.width() - SvgPage::kSide - 10.0;
  const double top = page.footer_top();
  out += "<g class=\"north-arrow\" font-family=\"sans-serif\" font-size=\"12\">\n";
  // A planar data base has no geographic reference: its arrow points along Y.
  append_text_element(out, x, top + 12.0, "middle", variant == MapVariant::Geographic ? "N" : "Y");
  out += "<polygon points=\"";
  const double corners[4][2] = {{0, 16}, {-7, 44}, {0, 37}, {7, 44}};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) out += ' ';
    append_page_number(out, x + corners[i][0]);
    out += ',';
    append_page_number(out, top + corners[i][1]);
  }
  out += "\" fill=\"black\"/>\n</g>\n";
}

void append_legend(std::string& out, const SvgPage& page, const std::vector<CodeCount>& codes,
                   std::uint64_t other_points) {
  const double top = page.legend_top();
  out += "<g class=\"legend\" font-family=\"sans-serif\" font-size=\"10\">\n";
  append_text_element(out, SvgPage::kSide, top, nullptr, "Point codes");
  std::vector<std::pair<std::string, const char*>> entries;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    entries.emplace_back("code " + real_text(codes[i].code) + ": " + points_text(codes[i].points),
                         code_colour(i));
  }
  if (other_points > 0) {
    entries.emplace_back("other codes: " + points_text(other_points), code_colour(kColouredCodes));
  }
  if (entries.empty()) {
    append_text_element(out, SvgPage::kSide, top + SvgPage::kLegendRow, nullptr, "no points");
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const double x =
        SvgPage::kSide + SvgPage::kLegendColumn * static_cast<double>(i % page.legend_columns());
    const double y = top + SvgPage::kLegendRow * static_cast<double>(i / page.legend_columns() + 1);
    out += "<circle cx=\"";
    append_page_number(out, x + 4.0);
    out += "\" cy=\"";
    append_page_number(out, y - 3.5);
    out += "\" r=\"4\" fill=\"";
    out += entries[i].second;
    out += "\"/>\n";
    append_text_element(out, x + 12.0, y, nullptr, entries[i].first);
  }
  out += "</g>\n";
}

void append_labels_note(std::string& out, const SvgPage& page, std::uint64_t points) {
  out += "<g class=\"labels-note\" font-family=\"sans-serif\" font-size=\"10\">\n";
  append_text_element(out, SvgPage::kSide, page.note_top(), nullptr,
                      points_text(points) +
                          ": their identifiers are left out (labels are "
                          "shown up to " +
                          std::to_string(kMostLabelledPoints) + " points)");
  out += "</g>\n";
}

}  // namespace mapdb
