#pragma once
// How a screen attribute byte (foreground bits 0-3, background bits 4-6, blinking bit 7) is
// shown by a terminal with its own colour numbers and colour pairs.

#include <cstdint>
#include <vector>

namespace mapdb {

enum class ColorDepth {
  None,     // no colours: only bold for the bright foregrounds
  Eight,    // 8 colours: the bright half of the foregrounds as bold
  Sixteen,  // 16 or more colours: colours 8..15 for the bright foregrounds
};

// What the terminal offers decides the depth (pairs needed: 64 for 8 colours, 128 for 16).
ColorDepth color_depth(bool has_colors, int colors, int pairs) noexcept;

// The terminal colour number (black, red, green, yellow, blue, magenta, cyan, white, then the
// bright ones) of a screen colour 0..15 (black, blue, green, cyan, red, magenta, brown, light
// grey, then the bright ones).
short terminal_color(int screen_color, ColorDepth depth) noexcept;

struct CellStyle {
  short pair = 0;
  bool bold = false;
  bool blink = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// Light grey on black uses pair 0, which the face sets to white on black; every other
// combination has a pair of its own.
CellStyle cell_style(std::uint8_t attribute, ColorDepth depth) noexcept;

struct ColorPair {
  short pair;
  short foreground;
  short background;
};

// The pairs to set up for the depth (pair 0 excluded).
std::vector<ColorPair> color_pairs(ColorDepth depth);

}  // namespace mapdb
