// mapdbdump run in-process on data bases written by the writer: the four formats, the command
// line, and the exit statuses.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "dump/dump_options.h"
#include "dump/dump_run.h"
#include "dump/dump_text.h"
#include "dump/svg_furniture.h"
#include "dump/svg_labels.h"
#include "mapdb/map_database.h"
#include "services/files/channels.h"
#include "services/files/file_system.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using testing::TempDir;

// One point as handed to the writer. The pair a, b is X, Y in a planar data base and latitude,
// longitude in a geographic one.
struct Point {
  double a;
  double b;
  float code;
  float identifier;
};

// What one run of the program left behind: its exit status and both output streams, with the test
// directory's path already taken out.
struct Dump {
  int status;
  std::string out;
  std::string err;
};

// Each test writes a small data base with the real writer into its own directory, then runs the
// dump on it and compares the text. The writing helpers may be called again under the same name to
// replace the data base.
struct DumpOutput : ::testing::Test {
  TempDir dir;

  void write(MapVariant variant, const std::string& name, const std::string& title,
             const CornerTable& corners, const std::vector<Point>& points) {
    Channels channels;
    MapDatabase database(channels, posix_file_system(), variant);
    database.open(dir.file(name + ".NDX"), dir.file(name + ".LSF"));
    // The header goes out first with no points and last record 5, because the coordinate file
    // starts with five header records. It is written again below, once the number of points is
    // known.
    database.write_header({0, 5, 5}, title, corners);
    float n = 0;
    for (const Point& p : points) {
      ++n;
      // Point n takes coordinate record 5 + n. With two points these are records 6 and 7, and the
      // final header says 2 points, 5 header records, last record 7.
      database.write_point(n, 5 + n, p.a, p.b, p.code, p.identifier);
    }
    database.write_header({n, 5, 5 + n}, title, corners);
    database.close();
  }
  void write_plan(const std::string& title = "PLAN    ") {
    // Corners run upper left, lower left, lower right, upper right. Both points lie off the sheet
    // on purpose: the first below Y 0, the second beyond X 100 and Y 50. The SVG test counts on
    // that for its extent and its hollow dots.
    write(MapVariant::Planar, "XY", title, {{{0.0, 50.0}, {0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}}},
          {{1.5, -2.25, 3, 7}, {100.5, 200.25, 3, 8}});
  }
  void write_sheet() {
    // The latitude has 16 significant digits, so a dump that printed fewer could not be read back
    // to the same double.
    write(MapVariant::Geographic, "GEO", "TEST MAP        ",
          {{{34.875, -118.125}, {34.75, -118.125}, {34.75, -118.0}, {34.875, -118.0}}},
          {{34.01694444444445, -118.1, 7, 1}});
  }

  // Runs on the data base named by the last argument, in the test's directory; the output
  // shows the names as if it were the current one.
  Dump run(std::vector<std::string> arguments) {
    // Only a last argument that does not start with a dash is taken as a name and moved into the
    // test's directory. Thus "--help" alone passes unchanged, while in "--format csv XY" only XY
    // changes.
    if (!arguments.empty() && arguments.back()[0] != '-') {
      arguments.back() = dir.file(arguments.back());
    }
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_mapdbdump(arguments, posix_file_system(), out, err);
    return {status, relative(out.str()), relative(err.str())};
  }
  std::string relative(std::string text) const {
    const std::string prefix = dir.path() + "/";
    // Each pass erases one occurrence and searches again from the start, until none is left.
    // Messages can name several files, so one removal would not do.
    for (std::size_t at; (at = text.find(prefix)) != std::string::npos;) {
      text.erase(at, prefix.size());
    }
    return text;
  }
};

TEST_F(DumpOutput, PlanarDataBaseInTextCsvAndGeoJson) {
  write_plan();
  // The three runs name the same data base as XY, XY.NDX and XY.LSF; either file's extension is as
  // good as the bare name.
  const Dump text = run({"XY"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "data base: XY (planar)\n"
            "point count: 2\n"
            "header record count: 5\n"
            "last coordinate record: 7\n"
            "title: \"PLAN    \"\n"
            "upper left corner: 0 50\n"
            "lower left corner: 0 0\n"
            "lower right corner: 100 0\n"
            "upper right corner: 100 50\n"
            "identifier code first last x y\n"
            "7 3 6 6 1.5 -2.25\n"
            "8 3 7 7 100.5 200.25\n");
  EXPECT_EQ(text.err, "");

  // Lines of the CSV end in carriage return and line feed, those of the other formats in a line
  // feed alone.
  EXPECT_EQ(run({"--format", "csv", "XY.NDX"}).out,
            "identifier,code,first_record,last_record,x,y\r\n"
            "7,3,6,6,1.5,-2.25\r\n"
            "8,3,7,7,100.5,200.25\r\n");

  // The outline's ring repeats its first corner at the end, as GeoJSON asks of a polygon, so four
  // corners give five positions.
  EXPECT_EQ(run({"--format=geojson", "XY.LSF"}).out,
            "{\"type\":\"FeatureCollection\",\n"
            "\"title\":\"PLAN    \",\n"
            "\"note\":\"planar data base: positions are its own X and Y, not WGS 84 longitude "
            "and latitude, with no geographic reference\",\n"
            "\"features\":[\n"
            "{\"type\":\"Feature\",\"properties\":{\"feature\":\"sheet outline\",\"title\":"
            "\"PLAN    \"},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":"
            "[[[0,50],[0,0],[100,0],[100,50],[0,50]]]}},\n"
            "{\"type\":\"Feature\",\"properties\":{\"identifier\":7,\"code\":3,"
            "\"first_record\":6,\"last_record\":6},\"geometry\":{\"type\":\"Point\","
            "\"coordinates\":[1.5,-2.25]}},\n"
            "{\"type\":\"Feature\",\"properties\":{\"identifier\":8,\"code\":3,"
            "\"first_record\":7,\"last_record\":7},\"geometry\":{\"type\":\"Point\","
            "\"coordinates\":[100.5,200.25]}}\n"
            "]}\n");
}

TEST_F(DumpOutput, GeographicPositionsAreLongitudeFirstAndReadBackExactly) {
  write_sheet();
  const Dump text = run({"GEO"});
  EXPECT_NE(text.out.find("data base: GEO (geographic)\n"), std::string::npos);
  EXPECT_NE(text.out.find("north-west corner: 34.875 -118.125\nsouth-west corner: 34.75 "
                          "-118.125\nsouth-east corner: 34.75 -118\nnorth-east corner: "
                          "34.875 -118\nidentifier code first last latitude longitude\n"),
            std::string::npos)
      << text.out;
  const std::string::size_type line = text.out.rfind("1 7 6 6 ");
  ASSERT_NE(line, std::string::npos) << text.out;
  // Skips the 8 characters of "1 7 6 6 " to stand on the latitude. The pointer looks into
  // text.out, which therefore has to stay alive and unchanged while the numbers are read.
  const char* numbers = text.out.c_str() + line + 8;
  char* end = nullptr;
  // Compared for exact equality, not nearness: the printed digits must give back the very double
  // that was stored. The first call leaves end behind the latitude, where the second goes on with
  // the longitude.
  EXPECT_EQ(std::strtod(numbers, &end), 34.01694444444445);
  EXPECT_EQ(std::strtod(end, nullptr), -118.1);

  const Dump json = run({"--format", "geojson", "GEO"});
  // The note about positions without a geographic reference belongs to planar data bases only, so
  // it must be missing here.
  EXPECT_EQ(json.out.find("\"note\""), std::string::npos);
  // GeoJSON wants longitude before latitude, the reverse of the stored pair: the corner 34.875,
  // -118.125 comes out as [-118.125,34.875].
  EXPECT_NE(json.out.find("\"coordinates\":[[[-118.125,34.875],[-118.125,34.75],[-118,34.75],"
                          "[-118,34.875],[-118.125,34.875]]]"),
            std::string::npos);
  EXPECT_NE(json.out.find("\"coordinates\":[-118.1,34.01694444444445]"), std::string::npos);
  EXPECT_EQ(run({"--format", "csv", "GEO"}).out,
            "identifier,code,first_record,last_record,latitude,longitude\r\n"
            "1,7,6,6,34.01694444444445,-118.1\r\n");
}

TEST_F(DumpOutput, TitlesShowTheGlyphsOfTheirBytesEscapedForEachFormat) {
  // Exactly eight bytes, the length of a planar title: five characters with a meaning in XML or
  // JSON, then three bytes that are shown as the glyphs of code page 437.
  write_plan("<&\"'>\x01\x82\x7f");
  // The text format shows the title as it is, even with a quote inside its quotes. JSON escapes
  // only the double quote here, and SVG replaces all five XML characters by entities.
  EXPECT_NE(run({"XY"}).out.find("title: \"<&\"'>\u263A\u00E9\u2302\"\n"), std::string::npos);
  EXPECT_NE(run({"--format", "geojson", "XY"}).out.find("\"title\":\"<&\\\"'>\u263A\u00E9\u2302\""),
            std::string::npos);
  EXPECT_NE(run({"--format", "svg", "XY"})
                .out.find("<title>&lt;&amp;&quot;&apos;&gt;\u263A\u00E9\u2302</title>"),
            std::string::npos);
  EXPECT_EQ(json_string("a\nb\x1f"), "\"a\\u000ab\\u001f\"");
}

TEST_F(DumpOutput, SvgFitsThePageWithYUp) {
  write_plan();
  const Dump svg = run({"--format", "svg", "XY"});
  EXPECT_EQ(svg.status, 0);
  // A search backwards from position 0 can match only there, so this tests that the output starts
  // with the declaration and the svg element.
  EXPECT_EQ(svg.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(svg.out.substr(svg.out.size() - 7), "</svg>\n");
  // The extent is the points' and corners': X 0 to 100.5, Y -2.25 to 200.25, taller than
  // wide, so Y spans the 720 units of the drawing.
  const std::regex polygon("points=\"([0-9.]+),([0-9.]+) ([0-9.]+),([0-9.]+) ([0-9.]+),");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(svg.out, match, polygon)) << svg.out;
  // The polygon lists the corners in stored order: groups 1 and 2 are the upper left, 3 and 4 the
  // lower left, and 5 is the X of the lower right.
  const double upper_left_y = std::stod(match[2]);
  const double lower_left_y = std::stod(match[4]);
  EXPECT_LT(upper_left_y, lower_left_y);  // Y grows up the page
  // The extent in Y is 200.25 + 2.25 = 202.5 units, so the sheet's height of 50 takes 50 * 720 /
  // 202.5, about 177.8 page units. The width below uses the same factor, which shows that the
  // picture is not stretched.
  EXPECT_NEAR(lower_left_y - upper_left_y, 50.0 * 720.0 / 202.5, 0.01);
  EXPECT_NEAR(std::stod(match[5]) - std::stod(match[1]), 100.0 * 720.0 / 202.5, 0.01);
  // 8 is labelled; 7, just below the lower edge and beside the corner's label, finds no
  // free place and is counted.
  EXPECT_NE(svg.out.find(">8</text>"), std::string::npos);
  // Labels are given up rather than drawn over something, but the picture has to say how many are
  // missing.
  EXPECT_NE(svg.out.find(">1 label left out: no place beside the dot was free</text>"),
            std::string::npos);
  EXPECT_NE(svg.out.find(">2 points outside the sheet, drawn hollow</text>"), std::string::npos);
  // The highest point and the lowest 720 units apart.
  const std::regex circle("<circle cx=\"[0-9.]+\" cy=\"([0-9.]+)\" r=\"2\"");
  std::vector<double> ys;
  for (auto it = std::sregex_iterator(svg.out.begin(), svg.out.end(), circle);
       it != std::sregex_iterator(); ++it) {
    ys.push_back(std::stod((*it)[1]));
  }
  ASSERT_EQ(ys.size(), 2u);
  // Page y grows downwards, so point 7 at Y -2.25, drawn first, has the larger value and the
  // difference is positive.
  EXPECT_NEAR(ys[0] - ys[1], 720.0, 0.01);
}

// The fill of each point's dot, by its label.
std::map<std::string, std::string> fills_by_label(const std::string& svg) {
  // The text must follow the dot directly, without a line end. That leaves out the legend, whose
  // dot and text are on separate lines, and also hollow dots and dots without a label.
  const std::regex dot("<circle [^>]* fill=\"(#[0-9a-f]{6})\"/><text [^>]*>([^<]*)</text>");
  std::map<std::string, std::string> fills;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), dot); it != std::sregex_iterator();
       ++it) {
    fills[(*it)[2]] = (*it)[1];
  }
  return fills;
}

// What a surveyor needs on the picture: the corners' coordinates, a scale bar of a round
// length, a north arrow, and the codes' colours in a legend.
TEST_F(DumpOutput, SvgShowsCornersScaleNorthAndTheCodes) {
  // Points 1 and 3 share code 7 and point 2 has code 3. The larger code is met first, so the
  // legend's order below cannot come from the order of the points.
  write(MapVariant::Geographic, "GEO", "TEST MAP        ",
        {{{34.875, -118.125}, {34.75, -118.125}, {34.75, -118.0}, {34.875, -118.0}}},
        {{34.8, -118.1, 7, 1}, {34.85, -118.05, 3, 2}, {34.7712, -118.0319, 7, 3}});
  const Dump svg = run({"--format", "svg", "GEO"});
  EXPECT_EQ(svg.status, 0) << svg.err;
  for (const char* label :
       {">34°52′30″N</text>", ">118°07′30″W</text>", ">34°45′00″N</text>", ">118°00′00″W</text>"}) {
    EXPECT_NE(svg.out.find(label), std::string::npos) << label;
  }
  // 0.6251 of a degree is 37.506 minutes, and 0.506 of a minute is 30.36 seconds. The sign turns
  // into the letter S, and whole seconds, as in the next line, get no decimals.
  EXPECT_EQ(sexagesimal_text(-4.6251, true), "4°37′30.36″S");
  EXPECT_EQ(sexagesimal_text(70.0, false), "70°00′00″E");
  // 0.125 degrees of latitude over 720 units: 2 km is the longest round length within 160.
  const std::regex bar("<rect x=\"40.00\" y=\"[0-9.]+\" width=\"([0-9.]+)\"");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(svg.out, match, bar)) << svg.out;
  // The rectangle found is the first half of the bar, hence the factor 2. A degree takes 720 /
  // 0.125 = 5760 units, so one unit is about 19.3 m and 2 km about 103.6 units; 5 km would need
  // about 259, more than the 160 allowed.
  EXPECT_NEAR(2 * std::stod(match[1]), 2000.0 / (6371008.8 * 3.14159265358979 / 180 / 5760), 0.02);
  EXPECT_NE(svg.out.find(">2 km</text>"), std::string::npos);
  EXPECT_NE(svg.out.find("<g class=\"north-arrow\""), std::string::npos);
  EXPECT_NE(svg.out.find(">N</text>"), std::string::npos);
  // Smallest code first in the legend, each dot in its code's colour.
  const std::size_t code3 = svg.out.find(">code 3: 1 point</text>");
  const std::size_t code7 = svg.out.find(">code 7: 2 points</text>");
  ASSERT_NE(code3, std::string::npos) << svg.out;
  ASSERT_NE(code7, std::string::npos) << svg.out;
  EXPECT_LT(code3, code7);
  const auto fills = fills_by_label(svg.out);
  // Three entries mean that each point got both a filled dot and a label, which the colour
  // comparisons below need.
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills.at("1"), fills.at("3"));
  EXPECT_NE(fills.at("1"), fills.at("2"));
  // The line end between dot and text and the fixed x of 52 pick the legend's entry, which must
  // have the same colour as point 2 on the map.
  EXPECT_NE(svg.out.find("fill=\"" + fills.at("2") + "\"/>\n<text x=\"52.00\" y=\""),
            std::string::npos)
      << "the legend's dot for code 3";
  EXPECT_EQ(svg.out.find("labels-note"), std::string::npos);

  // A planar data base has no degrees, metres or north: its corners are given as X and Y, its
  // scale in plain units, and the arrow is marked Y.
  write_plan();
  const Dump plan = run({"--format", "svg", "XY"});
  for (const char* label : {">X 0</text>", ">Y 50</text>", ">X 100</text>", ">Y 0</text>",
                            " units</text>", ">Y</text>"}) {
    EXPECT_NE(plan.out.find(label), std::string::npos) << label;
  }
}

// The boxes of the texts of one group of a picture, as the picture estimates them.
std::vector<PageBox> text_boxes(const std::string& svg, const std::string& group,
                                double font_size) {
  // The group must be in the picture, for a missing one makes substr throw. It is cut at the first
  // closing tag, so it must not hold a group of its own.
  const std::size_t from = svg.find("<g class=\"" + group + "\"");
  const std::size_t to = svg.find("</g>", from);
  const std::string part = svg.substr(from, to - from);
  const std::regex text(
      "<text x=\"([0-9.-]+)\" y=\"([0-9.-]+)\"( text-anchor=\"(\\w+)\")?>([^<]*)</text>");
  std::vector<PageBox> boxes;
  for (auto it = std::sregex_iterator(part.begin(), part.end(), text); it != std::sregex_iterator();
       ++it) {
    const std::string label = (*it)[5];
    // The anchor decides whether x is the left edge, the middle or the right edge of the text, so
    // it is turned into a left edge before the box is made. Without the attribute the group is
    // empty. The font size has to be the one the group is drawn with.
    const double left = text_left(std::stod((*it)[1]), (*it)[4].str(), label, font_size);
    boxes.push_back(text_box(left, std::stod((*it)[2]), label, font_size));
  }
  return boxes;
}

// Boxes that merely touch do not overlap: with one ending at x 10 and the other starting there,
// the strict comparison is false.
bool overlap(const PageBox& a, const PageBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every label beside its dot covers no other label, no dot and no corner label; those that
// find no place are left out and counted, and past the labelled limit all are.
TEST_F(DumpOutput, SvgLabelsCoverNothingAndTheLeftOutAreCounted) {
  std::vector<Point> crowd;
  for (int k = 1; k <= 900; ++k) {
    // Thirty points to a row, each row shifted by 0.37 so that the columns slant. The rows are 1.7
    // apart, which is too tight for every label. Codes run through 0 to 11, and 900 / 12 gives 75
    // points for each.
    crowd.push_back({(k % 30) * 3.4 + (k / 30) * 0.37, (k / 30) * 1.7, static_cast<float>(k % 12),
                     static_cast<float>(k)});
  }
  write(MapVariant::Planar, "CROWD", "CROWD   ",
        {{{0.0, 50.0}, {0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}}}, crowd);
  const Dump svg = run({"--format", "svg", "CROWD"});
  ASSERT_EQ(svg.status, 0);
  const std::vector<PageBox> labels = text_boxes(svg.out, "points", 10.0);
  const std::vector<PageBox> corners = text_boxes(svg.out, "corner-labels", 10.0);
  // Two texts for each of the four corners, one for each coordinate.
  ASSERT_EQ(corners.size(), 8u);
  const std::regex circle("<circle cx=\"([0-9.]+)\" cy=\"([0-9.]+)\" r=\"2\"");
  std::vector<PageBox> dots;
  for (auto it = std::sregex_iterator(svg.out.begin(), svg.out.end(), circle);
       it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[1]);
    const double y = std::stod((*it)[2]);
    // A dot is taken as the square around its circle of radius 2, which is stricter than the
    // circle: a label may not even enter the square's corners.
    dots.push_back({x - 2, y - 2, x + 2, y + 2});
  }
  ASSERT_EQ(dots.size(), 900u);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    for (std::size_t j = i + 1; j < labels.size(); ++j) ASSERT_FALSE(overlap(labels[i], labels[j]));
    for (const PageBox& dot : dots) ASSERT_FALSE(overlap(labels[i], dot)) << i;
    for (const PageBox& corner : corners) ASSERT_FALSE(overlap(labels[i], corner)) << i;
  }
  // Enough labels must be there for the loops above to prove something, and fewer than 900 so that
  // there are some to count as left out.
  ASSERT_GT(labels.size(), 100u);
  ASSERT_LT(labels.size(), 900u);
  EXPECT_NE(svg.out.find(">" + std::to_string(900 - labels.size()) +
                         " labels left out: no place beside the dot was free</text>"),
            std::string::npos);
  // The first ten codes met, 1 to 10, coloured; 11 and 0 share the grey.
  EXPECT_NE(svg.out.find(">code 10: 75 points</text>"), std::string::npos);
  EXPECT_EQ(svg.out.find(">code 11: "), std::string::npos);
  // Two codes without a colour of their own, 75 points each, are added up to one grey entry of
  // 150.
  EXPECT_TRUE(std::regex_search(
      svg.out, std::regex("fill=\"#999999\"/>\n<text [^>]*>other codes: 150 points</text>")));

  // One point more than the limit, filled up with copies of the last one. The limit itself is
  // 10000, as the count of 10001 in the note below shows.
  crowd.resize(kMostLabelledPoints + 1, crowd.back());
  write(MapVariant::Planar, "CROWD", "CROWD   ",
        {{{0.0, 50.0}, {0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}}}, crowd);
  const Dump many = run({"--format", "svg", "CROWD"});
  // The points group is still drawn, only without texts; were it missing, text_boxes would throw
  // instead of returning an empty list.
  EXPECT_TRUE(text_boxes(many.out, "points", 10.0).empty());
  EXPECT_NE(many.out.find(">10001 points: their identifiers are left out"), std::string::npos);
}

// Points beyond the sheet's edges are hollow and counted; ticks mark round values along the
// edges; the title block names the data base and what is known of its reference system.
TEST_F(DumpOutput, SvgShowsPointsOffTheSheetTicksAndTheTitleBlock) {
  // Point 2 lies exactly on the north-east corner and counts as on the sheet; only point 3, at
  // 34.9 north of the edge at 34.875, is outside. That is why the note speaks of one point.
  write(MapVariant::Geographic, "GEO", "TEST MAP        ",
        {{{34.875, -118.125}, {34.75, -118.125}, {34.75, -118.0}, {34.875, -118.0}}},
        {{34.8, -118.1, 7, 1}, {34.875, -118.0, 7, 2}, {34.9, -118.05, 7, 3}});
  Dump svg = run({"--format", "svg", "GEO"});
  // The text following the hollow dot shows that a point off the sheet still gets its label.
  EXPECT_NE(svg.out.find("fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"1\"/><text"),
            std::string::npos);
  EXPECT_NE(svg.out.find(">1 point outside the sheet, drawn hollow</text>"), std::string::npos);
  EXPECT_NE(svg.out.find(">every point labelled with its identifier</text>"), std::string::npos);
  for (const char* tick :
       {">118°06′W</text>", ">118°02′W</text>", ">34°46′N</text>", ">34°52′N</text>"}) {
    EXPECT_NE(svg.out.find(tick), std::string::npos) << tick;
  }
  // The step follows the length of the edge: 0.125 degrees is 7.5 minutes and gets ticks every 2
  // minutes, 0.25 degrees is 15 minutes and gets 2.5. Planar edges take round decimal steps, here
  // a fifth of the edge both times.
  EXPECT_EQ(tick_step(MapVariant::Geographic, 0.125), 2.0 / 60);
  EXPECT_EQ(tick_step(MapVariant::Geographic, 0.25), 2.5 / 60);
  EXPECT_EQ(tick_step(MapVariant::Planar, 100.0), 20.0);
  EXPECT_EQ(tick_step(MapVariant::Planar, 5000.0), 1000.0);
  EXPECT_NE(svg.out.find(">data base GEO · 3 points · datum not recorded</text>"),
            std::string::npos);
  // A projection file beside the data base, with the same name, supplies the reference system. The
  // title block takes the first quoted name, that of the projected system, not the NAD83 inside
  // it.
  dir.write("GEO.prj", "PROJCS[\"NAD83 / UTM zone 11N\",GEOGCS[\"NAD83\"]]");
  svg = run({"--format", "svg", "GEO"});
  EXPECT_NE(svg.out.find(">data base GEO · 3 points · reference system NAD83 / UTM zone 11N "
                         "(from GEO.prj)</text>"),
            std::string::npos);
}

// The colour of each dot in the order drawn: its fill, or a hollow dot's ring.
std::vector<std::string> dot_colours(const std::string& svg) {
  // Group 1 matches for both kinds of dot, but for a hollow one it holds more than the colour.
  // Group 2 takes part only then and has the ring's colour alone, so it is asked first below.
  const std::regex dot("<circle [^>]* fill=\"(#[0-9a-f]{6}|none\" stroke=\"(#[0-9a-f]{6}))\"");
  std::vector<std::string> colours;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), dot); it != std::sregex_iterator();
       ++it) {
    colours.push_back((*it)[2].matched ? (*it)[2].str() : (*it)[1].str());
  }
  return colours;
}

// The colours in the order their runs of dots come.
std::vector<std::string> runs(const std::vector<std::string>& colours) {
  // Only neighbours are merged. A code whose dots were drawn in two separate stretches would show
  // up twice and fail the comparison, which a plain set of colours would not reveal.
  std::vector<std::string> runs;
  for (const std::string& colour : colours) {
    if (runs.empty() || runs.back() != colour) runs.push_back(colour);
  }
  return runs;
}

// Dots off the sheet lie under the corner and tick labels, each on a white box, and under
// the title block and the outline; the code with most points is drawn first, so that the
// fewer dots of the rarer ones lie on top, and a crowded picture draws smaller dots.
TEST_F(DumpOutput, SvgDrawsTheFurnitureOverTheDotsAndTheCommonestCodeFirst) {
  // Codes 2 (three points), 6 (two) and 4 (one), met in mixed order; one dot on the
  // north-west corner's label.
  write(MapVariant::Geographic, "GEO", "TEST MAP        ",
        {{{34.875, -118.125}, {34.75, -118.125}, {34.75, -118.0}, {34.875, -118.0}}},
        {{34.8, -118.1, 4, 1},
         {34.85, -118.05, 6, 2},
         {34.77, -118.03, 2, 3},
         {34.81, -118.06, 2, 4},
         {34.79, -118.02, 6, 5},
         {34.885, -118.11, 2, 6}});
  const Dump svg = run({"--format", "svg", "GEO"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  // SVG paints in document order, so whatever comes after the end of the points group lies on top
  // of the dots.
  const std::size_t points = svg.out.find("<g class=\"points\"");
  const std::size_t points_end = svg.out.find("</g>", points);
  for (const char* furniture : {"<g class=\"title-block\"", "<polygon class=\"sheet\"",
                                "<g class=\"corner-labels\"", "<g class=\"ticks\""}) {
    EXPECT_GT(svg.out.find(furniture), points_end) << furniture;
  }
  // Corner labels are set at size 10 and ticks at size 9; the estimated boxes match the white ones
  // only with the right size.
  for (const auto& [group, font] : {std::pair{"corner-labels", 10.0}, std::pair{"ticks", 9.0}}) {
    const std::vector<PageBox> texts = text_boxes(svg.out, group, font);
    const std::size_t from = svg.out.find(std::string("<g class=\"") + group + "\"");
    const std::string part = svg.out.substr(from, svg.out.find("</g>", from) - from);
    // A white rectangle counts only when a text follows on the next line, so boxes and texts pair
    // up by index in the loop below.
    const std::regex backing(
        "<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\" "
        "fill=\"white\"/>\n<text ");
    std::vector<PageBox> boxes;
    for (auto it = std::sregex_iterator(part.begin(), part.end(), backing);
         it != std::sregex_iterator(); ++it) {
      const double x = std::stod((*it)[1]);
      const double y = std::stod((*it)[2]);
      boxes.push_back({x, y, x + std::stod((*it)[3]), y + std::stod((*it)[4])});
    }
    ASSERT_EQ(boxes.size(), texts.size()) << group;
    ASSERT_FALSE(texts.empty()) << group;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_NEAR(boxes[i].left, texts[i].left, 0.006) << group << i;
      EXPECT_NEAR(boxes[i].top, texts[i].top, 0.006) << group << i;
      // Right and bottom are sums of two printed numbers, the position and the size, so they are
      // allowed a wider rounding error than left and top.
      EXPECT_NEAR(boxes[i].right, texts[i].right, 0.011) << group << i;
      EXPECT_NEAR(boxes[i].bottom, texts[i].bottom, 0.011) << group << i;
    }
  }
  // The legend's colours: code 2 blue, 4 red, 6 green.
  EXPECT_EQ(
      dot_colours(svg.out.substr(points, points_end - points)),
      (std::vector<std::string>{"#1f77b4", "#1f77b4", "#1f77b4", "#2ca02c", "#2ca02c", "#d62728"}));
  // Point 6, of code 2, lies at 34.885, north of the sheet's edge, and is the hollow one. It keeps
  // its place among the dots of its code.
  EXPECT_NE(svg.out.find("r=\"2\" fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"1\"/>"),
            std::string::npos);

  // Past the labelled points the dots are held by code, and smaller: 40,000 points take the
  // room of 10,000 of radius 2. Code 3 the commonest, then 1, then 2; some off the sheet.
  std::vector<Point> many;
  for (int k = 0; k < 40000; ++k) {
    // Of every eight points four get code 3, three code 1 and one code 2, which makes 20000, 15000
    // and 5000. The commonest is thus neither the smallest nor the largest code.
    const float code = k % 8 < 4 ? 3.0f : k % 8 < 7 ? 1.0f : 2.0f;
    // Every fifth point is moved 0.2 degrees north, beyond the edge at 34.875; that makes the 8000
    // outside. The others end just below 34.86 and stay on the sheet.
    const double outside = k % 5 == 0 ? 0.2 : 0.0;
    many.push_back(
        {34.76 + 0.0000025 * k + outside, -118.12 + 0.000003 * k, code, static_cast<float>(k)});
  }
  write(MapVariant::Geographic, "MANY", "TEST MAP        ",
        {{{34.875, -118.125}, {34.75, -118.125}, {34.75, -118.0}, {34.875, -118.0}}}, many);
  const Dump crowd = run({"--format", "svg", "MANY"});
  ASSERT_EQ(crowd.status, 0) << crowd.err;
  const std::size_t dots = crowd.out.find("<g class=\"points\"");
  const std::vector<std::string> colours =
      dot_colours(crowd.out.substr(dots, crowd.out.find("</g>", dots) - dots));
  EXPECT_EQ(colours.size(), 40000u);
  // Exactly three runs: hollow and filled dots of a code stay together, and the codes come in the
  // order 3, 1, 2 by their number of points, although the colours go by the code.
  EXPECT_EQ(runs(colours), (std::vector<std::string>{"#2ca02c", "#1f77b4", "#d62728"}));
  // 40000 dots of radius 1 cover as much as 10000 of radius 2, because the area goes with the
  // square of the radius. The ring's width is halved along with it.
  EXPECT_NE(crowd.out.find("r=\"1\" fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"0.5\"/>"),
            std::string::npos);
  EXPECT_NE(crowd.out.find(">8000 points outside the sheet, drawn hollow</text>"),
            std::string::npos);
}

// A label keeps off a slanting edge of a planar sheet too.
TEST_F(DumpOutput, SvgLabelsKeepOffSlantingEdges) {
  // No edge is parallel to the page, so a check against the sheet's bounding box alone would not
  // keep the labels off the edges.
  const CornerTable corners{{{10.0, 60.0}, {0.0, 0.0}, {100.0, -10.0}, {110.0, 50.0}}};
  // A grid of points across the sheet and around it, many beside an edge.
  std::vector<Point> near_edges;
  for (int k = 0; k < 400; ++k) {
    // Twenty columns 6.1 apart and twenty rows 4.3 apart reach from X -5 to 110.9 and from Y -15
    // to 66.7, past the sheet on every side.
    near_edges.push_back({-5.0 + (k % 20) * 6.1, -15.0 + (k / 20) * 4.3, 1, static_cast<float>(k)});
  }
  write(MapVariant::Planar, "SLANT", "SLANT   ", corners, near_edges);
  const Dump svg = run({"--format", "svg", "SLANT"});
  ASSERT_EQ(svg.status, 0) << svg.err;
  const std::regex sheet(
      "points=\"([0-9.]+),([0-9.]+) ([0-9.]+),([0-9.]+) ([0-9.]+),([0-9.]+) "
      "([0-9.]+),([0-9.]+)\"");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(svg.out, match, sheet));
  double x[4];
  double y[4];
  for (int i = 0; i < 4; ++i) {
    // Corner i has its x in group 2i + 1 and its y in group 2i + 2, since group 0 is the whole
    // match.
    x[i] = std::stod(match[2 * i + 1]);
    y[i] = std::stod(match[2 * i + 2]);
  }
  const std::vector<PageBox> labels = text_boxes(svg.out, "points", 10.0);
  ASSERT_GT(labels.size(), 40u);
  for (const PageBox& label : labels) {
    for (int i = 0; i < 4; ++i) {
      // The remainder joins the last corner to the first again, so the fourth edge is tested too.
      const int j = (i + 1) % 4;
      // Walks along the edge in about 2000 steps and asks of each point whether it is strictly
      // inside the label; an edge that only touches the box is allowed.
      for (double t = 0.0; t <= 1.0; t += 0.0005) {
        const double px = x[i] + t * (x[j] - x[i]);
        const double py = y[i] + t * (y[j] - y[i]);
        ASSERT_FALSE(px > label.left && px < label.right && py > label.top && py < label.bottom)
            << "edge " << i << " crosses a label at " << px << "," << py;
      }
    }
  }
}

TEST_F(DumpOutput, PointsPastTheEndOfTheCoordinateFileHaveNoCoordinates) {
  write_plan();
  const std::string coordinates = dir.read("XY.LSF");
  // Cutting off the end of the file makes record 7, the second point's, incomplete, while the
  // header still counts two points.
  dir.write("XY.LSF", coordinates.substr(0, coordinates.size() - 8));
  const Dump text = run({"XY"});
  // The status tells of the damage, yet the dump is still written: the point keeps its line, with
  // dashes for the coordinates. CSV leaves the two fields empty, GeoJSON has a null geometry, and
  // SVG leaves the point out.
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("\n7 3 6 6 1.5 -2.25\n8 3 7 7 - -\n"), std::string::npos);
  EXPECT_EQ(text.err,
            "mapdbdump: XY is incomplete: XY.LSF record 7: missing: the file ends after "
            "record 6, but the header counts 2 points (coordinate records 6 to 7)\n");
  EXPECT_NE(run({"--format", "csv", "XY"}).out.find("\r\n8,3,7,7,,\r\n"), std::string::npos);
  EXPECT_NE(
      run({"--format", "geojson", "XY"}).out.find("\"last_record\":7},\"geometry\":null}\n]}\n"),
      std::string::npos);
  EXPECT_EQ(run({"--format", "svg", "XY"}).out.find(">8</text>"), std::string::npos);
}

TEST_F(DumpOutput, ExitStatusesAndMessages) {
  write_plan();
  Dump help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: mapdbdump [options] NAME\n", 0), 0u);
  Dump version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(std::regex_search(version.out,
                                std::regex("^mapdbdump \\(mapdb\\) [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;

  Dump usage = run({"--format", "pdf", "XY"});
  // Status 2 means that no dump could be made for a reason outside the data, such as a wrong
  // command line, and nothing goes to standard output. Status 1 stands for a data base with
  // faults.
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err,
            "mapdbdump: unknown format 'pdf' (text, csv, geojson or svg)\n"
            "Try 'mapdbdump --help' for more information.\n");
  EXPECT_EQ(usage.out, "");

  // Output that cannot be written.
  std::ostringstream out;
  // The stream is broken before the run, so every write fails. The program has to notice that
  // itself and may not end with status 0.
  out.setstate(std::ios::badbit);
  std::ostringstream err;
  EXPECT_EQ(run_mapdbdump({dir.file("XY")}, posix_file_system(), out, err), 2);
  EXPECT_EQ(err.str(), "mapdbdump: the output could not be written\n");

  // A problem that leaves the points readable: a warning, and the dump.
  std::string index = dir.read("XY.NDX");
  // The number's last byte is its exponent and the first its lowest bits: 0x81 at byte 39 makes it
  // 1, and the 1 at byte 36 adds about 0.0000001. Hence the 1.0000001 in the warning.
  index[36] = 1;  // the zero field of point 1
  index[39] = static_cast<char>(0x81);
  dir.write("XY.NDX", index);
  Dump warned = run({"XY"});
  // A warning alone leaves the status at 0, for the points themselves were read in full.
  EXPECT_EQ(warned.status, 0);
  EXPECT_NE(warned.out.find("\n7 3 6 6 1.5 -2.25\n"), std::string::npos);
  EXPECT_EQ(warned.err,
            "mapdbdump: warning: XY has 1 problem, the first: XY.NDX record 2: the zero field "
            "holds 1.0000001, not 0 (--check lists them all)\n");

  // A point count that is no count: nothing to dump.
  index[2] = 0x20;  // 2.5
  index[3] = static_cast<char>(0x82);
  dir.write("XY.NDX", index);
  Dump unreadable = run({"XY"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.out, "");
  EXPECT_EQ(unreadable.err,
            "mapdbdump: the points of XY cannot be read: XY.NDX record 1: the point count 2.5 "
            "is not a whole number\n");

  // Bytes that read as neither variant, and lengths that do not tell.
  dir.write("Q.NDX", std::string(20, '\x01'));
  dir.write("Q.LSF", std::string(200, '\x01'));
  Dump unknown = run({"Q"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err,
            "mapdbdump: cannot tell whether Q.NDX and Q.LSF are a geographic or a planar data "
            "base; give --geo or --xy\n");
  // With the variant given nothing has to be guessed, and the check can list what is wrong. The
  // number of problems is left open in the pattern, so that a further check does not break this
  // test.
  Dump problems = run({"--xy", "--check", "Q"});
  EXPECT_EQ(problems.status, 1);
  EXPECT_TRUE(std::regex_match(
      problems.err,
      std::regex(
          "mapdbdump: Q is not consistent: [0-9]+ problems \\(listed on standard output\\)\n")))
      << problems.err;
}

TEST(DumpOptions, CommandLines) {
  const auto parse = [](std::vector<std::string> arguments) {
    return parse_dump_options(arguments);
  };
  DumpOptions options = parse({"MYDB"});
  EXPECT_EQ(options.name, "MYDB");
  EXPECT_EQ(options.format, DumpFormat::Text);
  // Without --geo or --xy the variant stays empty, which is different from either choice: it is
  // then left to be found from the files.
  EXPECT_FALSE(options.variant);
  EXPECT_FALSE(options.check);

  // The extension is dropped in small letters too, and the directory stays part of the name.
  options = parse({"--xy", "--format", "svg", "dir/x.ndx"});
  EXPECT_EQ(options.name, "dir/x");
  EXPECT_EQ(options.variant, MapVariant::Planar);
  EXPECT_EQ(options.format, DumpFormat::Svg);
  // Repeating the same variant is no conflict. After "--" nothing is an option any more, so a name
  // may start with dashes.
  options = parse({"--check", "--geo", "--geo", "--", "--odd.LSF"});
  EXPECT_EQ(options.name, "--odd");
  EXPECT_EQ(options.variant, MapVariant::Geographic);
  EXPECT_TRUE(options.check);
  // Neither help nor version needs a data base name; without them a missing name is an error, as
  // the first refused line shows.
  EXPECT_TRUE(parse({"-h"}).help);
  EXPECT_TRUE(parse({"--version"}).version);
  // Only one extension is taken off, and only one of the data base's own: the inner .NDX stays,
  // and so does .TXT.
  EXPECT_EQ(database_stem("A.NDX.LSF"), "A.NDX");
  EXPECT_EQ(database_stem("MAP.TXT"), "MAP.TXT");

  // Each command line stands with the exact message it must give. An empty value, as in
  // "--format=", is an unknown format and not a missing argument, and ".NDX" is refused because
  // nothing is left once the extension is gone.
  const std::pair<std::vector<std::string>, const char*> refused[] = {
      {{}, "no data base name"},
      {{"A", "B"}, "one data base name only, not 'B' too"},
      {{"--geo", "--xy", "A"}, "--geo and --xy exclude each other"},
      {{"--format"}, "option '--format' requires an argument"},
      {{"--format=", "A"}, "unknown format '' (text, csv, geojson or svg)"},
      {{"--check", "--format", "csv", "A"},
       "--check writes a report, not a format: give one of them"},
      {{"-x", "A"}, "invalid option -- 'x'"},
      {{".NDX"}, "no data base name in '.NDX'"},
  };
  for (const auto& [arguments, message] : refused) {
    try {
      parse(arguments);
      // Reached only when the command line was accepted. The failure is recorded without leaving
      // the loop, so the remaining lines are still tried.
      ADD_FAILURE() << message;
    } catch (const UsageError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

}  // namespace
}  // namespace mapdb
