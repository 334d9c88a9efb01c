#include "dump/svg_furniture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "dump/dump_text.h"
#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"

namespace mapdb {
namespace {

constexpr double kLongestBar = 160.0;

// Ten colours told apart on screen and on paper, and a grey for the rest.
const char* const kColours[kColouredCodes] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                              "#9467bd", "#8c564b", "#e377c2", "#17becf",
                                              "#bcbd22", "#000000"};
const char* const kOtherColour = "#999999";

// Escapes the text itself, so callers pass it raw. The font comes from the enclosing group. A null
// anchor leaves the attribute out, and SVG then starts the text at x.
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

// A white box behind a text of the furniture: the dots beneath it, drawn before the
// furniture, leave it readable.
void append_backing(std::string& out, const PageBox& box) {
  out += "<rect x=\"";
  append_page_number(out, box.left);
  out += "\" y=\"";
  append_page_number(out, box.top);
  out += "\" width=\"";
  append_page_number(out, box.right - box.left);
  out += "\" height=\"";
  append_page_number(out, box.bottom - box.top);
  out += "\" fill=\"white\"/>\n";
}

std::string points_text(std::uint64_t n) {
  return std::to_string(n) + (n == 1 ? " point" : " points");
}

// %g keeps up to six significant digits and drops trailing zeros: 0.5 and 200 print as they are,
// but 1000000 becomes 1e+06.
std::string shortest_text(double x) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", x);
  return buffer;
}

}  // namespace

const char* code_colour(std::size_t index) noexcept {
  return index < kColouredCodes ? kColours[index] : kOtherColour;
}

std::string sexagesimal_text(double degrees, bool latitude) {
  // The letter carries the sign, so the digits below come from the magnitude alone. A NaN also
  // fails the range test and is given as a plain number, and the bound keeps the rounding within a
  // long long.
  const char letter = degrees < 0 ? (latitude ? 'S' : 'W') : (latitude ? 'N' : 'E');
  const double magnitude = std::fabs(degrees);
  // Far beyond any angle (bytes that are no coordinate): the plain number.
  if (!(magnitude < 1e6)) return real_text(degrees);
  // Rounding once, before the split, lets a carry run through: 59.999 seconds becomes the next
  // full minute instead of 60 seconds. For 34.875 degrees this gives 12555000 hundredths, which
  // split into 34 degrees, 52 minutes and 3000 hundredths, printed as 30 seconds.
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

void append_title_block(std::string& out, const std::string& title, const std::string& name,
                        float points, const std::string& reference_system) {
  out += "<g class=\"title-block\" font-family=\"sans-serif\">\n";
  // xml:space keeps leading and repeated blanks of the title, which SVG would otherwise collapse.
  out += "<text x=\"40\" y=\"22\" font-size=\"14\" font-weight=\"bold\" xml:space=\"preserve\">";
  out += xml_text(title);
  out += "</text>\n<text x=\"40\" y=\"40\" font-size=\"10\">";
  // The header's count as it stands: a damaged header may hold any real.
  const std::string count = real_text(points) + (points == 1.0f ? " point" : " points");
  // Escaped after joining, because the name and the reference system may both hold markup
  // characters.
  out += xml_text("data base " + name + " \u00B7 " + count + " \u00B7 " +
                  (reference_system.empty() ? std::string("datum not recorded")
                                            : "reference system " + reference_system));
  out += "</text>\n</g>\n";
}

void append_corner_labels(std::string& out, const SvgPage& page, MapVariant variant,
                          const CornerTable& corners, LabelPlaces& places) {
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
    const double first = upper ? y - 26.0 : y + 20.0;
    for (int line = 0; line < 2; ++line) {
      const double baseline = first + 12.0 * line;
      const PageBox box = text_box(text_left(x, left ? "start" : "end", lines[line], 10.0),
                                   baseline, lines[line], 10.0);
      append_backing(out, box);
      append_text_element(out, x, baseline, left ? nullptr : "end", lines[line]);
      places.take(box);
    }
  }
  out += "</g>\n";
}

double tick_step(MapVariant variant, double span) noexcept {
  constexpr int kMostTicks = 6;
  // The span and the result are in degrees, the table in seconds. A span of 0.125 degrees is 450
  // seconds: a step of 60 would give 7.5 intervals, so 120 is chosen and 1/30 degree returned.
  if (variant == MapVariant::Geographic) {
    // Seconds of arc: whole seconds, minutes and degrees, and the 2 1/2 minutes of a quadrangle.
    static constexpr double kSteps[] = {1,   2,   5,   10,   15,   30,   60,    120,   150,
                                        300, 600, 900, 1800, 3600, 7200, 18000, 36000, 108000};
    for (const double step : kSteps) {
      if (span * 3600.0 / step <= kMostTicks) return step / 3600.0;
    }
    // Reached for spans over 180 degrees and for NaN: the largest step of the table, even if it
    // gives more than six intervals.
    return 30.0;
  }
  // Zero tells the caller that there is nothing to mark.
  if (!(span > 0.0) || !std::isfinite(span)) return 0.0;
  // Starts at the power of ten at or below a sixth of the span, then tries 1, 2 and 5 times it. A
  // span of 1000 starts at 100, which gives 10 intervals, and settles on 200 with 5. A span of
  // 5000 fails even at 500 and goes on to 1000.
  double power = std::pow(10.0, std::floor(std::log10(span / kMostTicks)));
  // The tiniest spans can bring the power down to zero, and the loop below would then run forever.
  if (!(power > 0.0) || !std::isfinite(power)) return 0.0;  // no length to mark
  for (;;) {
    for (const double m : {1.0, 2.0, 5.0}) {
      if (span / (m * power) <= kMostTicks) return m * power;
    }
    power *= 10.0;
  }
}

namespace {

// The label of a tick: degrees and minutes (seconds where the step needs them), or the
// length with the decimals the step needs.
std::string tick_text(MapVariant variant, double value, double step, bool latitude) {
  if (variant == MapVariant::Geographic) {
    const double magnitude = std::fabs(value);
    // Geographic steps are whole seconds, so rounding here only removes the floating-point error
    // of the multiplied value.
    const auto seconds = static_cast<long long>(std::llround(magnitude * 3600.0));
    const char letter = value < 0 ? (latitude ? 'S' : 'W') : (latitude ? 'N' : 'E');
    char buffer[64];
    if (seconds % 60 == 0) {
      std::snprintf(buffer, sizeof buffer, "%lld\u00B0%02lld\u2032%c", seconds / 3600,
                    seconds / 60 % 60, letter);
    } else {
      std::snprintf(buffer, sizeof buffer, "%lld\u00B0%02lld\u2032%02lld\u2033%c", seconds / 3600,
                    seconds / 60 % 60, seconds % 60, letter);
    }
    return buffer;
  }
  // Steps of 0.2 and 0.05 get one and two decimals. The small allowance keeps a step such as
  // 0.001, whose logarithm may come out just above 3, from gaining a fourth.
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

struct PagePoint {
  double x;
  double y;
};

constexpr double kTick = 6.0;  // a tick's length on the page
constexpr double kTickFont = 9.0;

// The corners in the drawing's plane: longitude or X across, latitude or Y up.
struct DrawingCorners {
  double across[4];
  double up[4];
};

DrawingCorners drawing_corners(MapVariant variant, const CornerTable& corners) {
  DrawingCorners plane{};
  for (int row = 0; row < 4; ++row) {
    plane.across[row] = drawing_x(variant, corners[row].first, corners[row].second);
    plane.up[row] = drawing_y(variant, corners[row].first, corners[row].second);
  }
  return plane;
}

// An edge of the sheet, from the corner of one row to that of another: the upper (rows 1-4)
// and lower (2-3) edges cross the values across, the left (1-2) and right (4-3) those up.
struct Edge {
  int from;
  int to;
  bool across;  // ticks at values across (x), else at values up (y)
  double dx;    // the tick's direction out of the sheet on the page
  double dy;
};

constexpr Edge kEdges[] = {
    {0, 3, true, 0, -1}, {1, 2, true, 0, 1}, {0, 1, false, -1, 0}, {3, 2, false, 1, 0}};

// The round values between the ends of an edge, v0 and v1: k * step for k from first to last.
struct TickValues {
  double step;
  double first;
  double last;
};

std::optional<TickValues> tick_values(MapVariant variant, double v0, double v1) {
  const double low = std::min(v0, v1);
  const double high = std::max(v0, v1);
  const double step = tick_step(variant, high - low);
  if (!(step > 0.0) || !std::isfinite(low) || !std::isfinite(high) || high - low <= 0.0) {
    return std::nullopt;
  }
  const TickValues values{step, std::ceil(low / step - 1e-9), std::floor(high / step + 1e-9)};
  // No sheet the ticks could be read on, or values past counting by one.
  if (!(values.last - values.first <= 100) || std::fabs(values.first) > 1e15 ||
      std::fabs(values.last) > 1e15) {
    return std::nullopt;
  }
  return values;
}

// Where the edge crosses `value` on the page.
PagePoint edge_point(const SvgPage& page, MapVariant variant, const DrawingCorners& plane,
                     const Edge& edge, double value) {
  const double v0 = edge.across ? plane.across[edge.from] : plane.up[edge.from];
  const double v1 = edge.across ? plane.across[edge.to] : plane.up[edge.to];
  const double t = (value - v0) / (v1 - v0);
  double x = plane.across[edge.from] + t * (plane.across[edge.to] - plane.across[edge.from]);
  double y = plane.up[edge.from] + t * (plane.up[edge.to] - plane.up[edge.from]);
  (edge.across ? x : y) = value;
  const double a = variant == MapVariant::Geographic ? y : x;
  const double b = variant == MapVariant::Geographic ? x : y;
  return {page.x(a, b), page.y(a, b)};
}

// A tick out of the edge at p, and its label where that has room.
void append_tick(std::string& out, PagePoint p, const Edge& edge, const std::string& text,
                 LabelPlaces& places) {
  const PagePoint end{p.x + edge.dx * kTick, p.y + edge.dy * kTick};
  out += "<line x1=\"";
  append_page_number(out, p.x);
  out += "\" y1=\"";
  append_page_number(out, p.y);
  out += "\" x2=\"";
  append_page_number(out, end.x);
  out += "\" y2=\"";
  append_page_number(out, end.y);
  out += "\" stroke=\"black\"/>\n";
  places.take({std::min(p.x, end.x) - 0.5, std::min(p.y, end.y) - 0.5, std::max(p.x, end.x) + 0.5,
               std::max(p.y, end.y) + 0.5});
  const char* anchor = edge.dx < 0 ? "end" : edge.dx > 0 ? "start" : "middle";
  const double tx = p.x + edge.dx * (kTick + 2.0);
  const double ty = edge.dy < 0   ? p.y - kTick - 2.0
                    : edge.dy > 0 ? p.y + kTick + kTickFont
                                  : p.y + 3.0;
  const PageBox box = text_box(text_left(tx, anchor, text, kTickFont), ty, text, kTickFont);
  if (!places.free(box)) return;  // beside a corner's label: the tick alone
  places.take(box);
  append_backing(out, box);
  append_text_element(out, tx, ty, anchor, text);
}

void append_edge_ticks(std::string& out, const SvgPage& page, MapVariant variant,
                       const DrawingCorners& plane, const Edge& edge, LabelPlaces& places) {
  const double v0 = edge.across ? plane.across[edge.from] : plane.up[edge.from];
  const double v1 = edge.across ? plane.across[edge.to] : plane.up[edge.to];
  const auto values = tick_values(variant, v0, v1);
  if (!values) return;
  const double low = std::min(v0, v1);
  const double high = std::max(v0, v1);
  for (double k = values->first; k <= values->last; ++k) {
    const double value = k * values->step;
    // Not at the corners: they carry their own labels.
    const double near = values->step * 1e-6;
    if (std::fabs(value - low) < near || std::fabs(value - high) < near) continue;
    append_tick(out, edge_point(page, variant, plane, edge, value), edge,
                tick_text(variant, value, values->step, !edge.across), places);
  }
}

}  // namespace

void append_ticks(std::string& out, const SvgPage& page, MapVariant variant,
                  const CornerTable& corners, LabelPlaces& places) {
  const DrawingCorners plane = drawing_corners(variant, corners);
  out += "<g class=\"ticks\" font-family=\"sans-serif\" font-size=\"9\" stroke-width=\"0.75\">\n";
  for (const Edge& edge : kEdges) append_edge_ticks(out, page, variant, plane, edge, places);
  out += "</g>\n";
}

void append_scale_bar(std::string& out, const SvgPage& page, MapVariant variant) {
  const double per_unit = page.ground_per_unit();
  // The ground length that the longest permitted bar would cover. The bar is then shortened to a
  // round length.
  const double longest = per_unit * kLongestBar;
  if (!(longest > 0.0) || !std::isfinite(longest)) return;  // nothing to measure
  // The longest 1, 2 or 5 times a power of ten that fits.
  const double power = std::pow(10.0, std::floor(std::log10(longest)));
  // Tries 5 before 2 and keeps 1 when neither fits. At 25 metres per page unit the longest is
  // 4000: 5000 is too long, 2000 fits, and the bar becomes 80 units wide with the label "2 km".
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
    // A planar data base does not say what its lengths are measured in, so no metric name is
    // given.
    label = shortest_text(length) + " units";
  } else if (length >= 1000.0) {
    label = shortest_text(length / 1000.0) + " km";
  } else {
    label = shortest_text(length) + " m";
  }
  const double x = SvgPage::kSide;
  const double y = page.footer_top() + 26.0;
  out += "<g class=\"scale-bar\" font-family=\"sans-serif\" font-size=\"10\">\n";
  // Two halves, black then white, so that the middle of the bar can be read as half the length.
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
  // Offsets from the centre line and the top of the footer: the tip, the left tail, the notch and
  // the right tail. As y grows downwards, the smallest offset is the tip and the arrow points up.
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
  // The place in the list picks the colour, so the dots have to be coloured by the same index for
  // the legend to match them.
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
    // Entries fill the grid row by row, and the added 1 skips the heading's row. With three
    // columns, entry 4 lands in column 1 of the second row below the heading. The column count
    // must not be zero, since it divides.
    const double x =
        SvgPage::kSide + SvgPage::kLegendColumn * static_cast<double>(i % page.legend_columns());
    const double y = top + SvgPage::kLegendRow * static_cast<double>(i / page.legend_columns() + 1);
    out += "<circle cx=\"";
    append_page_number(out, x + 4.0);
    out += "\" cy=\"";
    // The baseline lies at the foot of the letters, so the dot is raised to sit beside their
    // middle.
    append_page_number(out, y - 3.5);
    out += "\" r=\"4\" fill=\"";
    out += entries[i].second;
    out += "\"/>\n";
    append_text_element(out, x + 12.0, y, nullptr, entries[i].first);
  }
  out += "</g>\n";
}

// Notes go out in the order given, one legend row apart and without wrapping. An empty list still
// leaves an empty group.
void append_notes(std::string& out, const SvgPage& page, const std::vector<std::string>& notes) {
  out += "<g class=\"notes\" font-family=\"sans-serif\" font-size=\"10\">\n";
  for (std::size_t i = 0; i < notes.size(); ++i) {
    append_text_element(out, SvgPage::kSide,
                        page.note_top() + SvgPage::kLegendRow * static_cast<double>(i), nullptr,
                        notes[i]);
  }
  out += "</g>\n";
}

}  // namespace mapdb
