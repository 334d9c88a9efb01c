#pragma once
// What a picture shows besides the sheet and its points, so that a surveyor can use it: the
// title block, the corner coordinates at the corners, ticks at round values along the edges,
// a scale bar, a north arrow, the legend of point codes and the notes. Each appends its SVG
// elements to a text; the texts in and around the drawing take their places on the page.
// The furniture is drawn over the dots, the texts beside the sheet on white boxes: a dot off
// the sheet never covers them.

#include <cstdint>
#include <string>
#include <vector>

#include "dump/dump_writer.h"
#include "dump/page_number.h"
#include "dump/svg_labels.h"
#include "dump/svg_page.h"
#include "mapdb/map_database.h"

namespace mapdb {

// The colour of the legend entry `index`; every index from kColouredCodes on shares the one
// of the further codes.
const char* code_colour(std::size_t index) noexcept;

// Degrees as a surveyor writes them: 34°52′30″N, 118°07′30.25″W (seconds to a hundredth).
std::string sexagesimal_text(double degrees, bool latitude);

// The title, then the data base's name, the point count of its header and its reference
// system.
void append_title_block(std::string& out, const std::string& title, const std::string& name,
                        float points, const std::string& reference_system);
void append_corner_labels(std::string& out, const SvgPage& page, MapVariant variant,
                          const CornerTable& corners, LabelPlaces& places);
// Ticks where the edges cross round values (whole minutes or seconds of arc, round lengths),
// each labelled where its label has room.
void append_ticks(std::string& out, const SvgPage& page, MapVariant variant,
                  const CornerTable& corners, LabelPlaces& places);
// The step of the ticks along a span: the first of the round steps that gives at most six.
double tick_step(MapVariant variant, double span) noexcept;
// A bar of a round length of the ground that takes at most 160 units of the page.
void append_scale_bar(std::string& out, const SvgPage& page, MapVariant variant);
void append_north_arrow(std::string& out, const SvgPage& page, MapVariant variant);
// codes: the coloured codes in legend order; other_points: the points of further codes.
void append_legend(std::string& out, const SvgPage& page, const std::vector<CodeCount>& codes,
                   std::uint64_t other_points);
// The notes below the legend, one line each.
void append_notes(std::string& out, const SvgPage& page, const std::vector<std::string>& notes);

}  // namespace mapdb
