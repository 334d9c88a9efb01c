/*
 * Translates screen attribute bytes into terminal colour pairs and the bold and blink flags. A
 * depth is chosen first with color_depth(), and the same depth must then go to both color_pairs()
 * and cell_style(), because the pair numbers depend on it. Both get their numbers from pair_of(),
 * so a cell refers to the pair that was set up for its colours.
 */
#include "services/console/attribute_colors.h"

#include <array>

namespace mapdb {
namespace {

// Screen colour order to terminal colour order for the dark half.
constexpr std::array<short, 8> kTerminalOrder = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kLightGrey = 7;

int foregrounds(ColorDepth depth) noexcept {
  return depth == ColorDepth::Sixteen ? 16 : 8;
}

// Numbered so that light grey on black (the terminal's own default) comes out as pair 0.
short pair_of(int foreground, int background, ColorDepth depth) noexcept {
  // The XOR swaps 7 with 0 and leaves bit 3 alone, so numbers stay distinct within a background.
  // At sixteen colours, foreground 14 on background 1 gives 16 + 9 = 25. The highest numbers are
  // 63 and 127, hence the pair counts color_depth() asks for.
  return static_cast<short>(background * foregrounds(depth) + (foreground ^ kLightGrey));
}

}  // namespace

ColorDepth color_depth(bool has_colors, int colors, int pairs) noexcept {
  if (!has_colors) return ColorDepth::None;
  if (colors >= 16 && pairs >= 128) return ColorDepth::Sixteen;
  if (colors >= 8 && pairs >= 64) return ColorDepth::Eight;
  return ColorDepth::None;
}

// Red and blue trade places, as do cyan and brown. Screen colour 12 maps to 1 + 8 = 9 at sixteen
// colours, but to 1 at eight, where brightness has to come from bold.
short terminal_color(int screen_color, ColorDepth depth) noexcept {
  const short dark = kTerminalOrder[screen_color & 7];
  return depth == ColorDepth::Sixteen ? static_cast<short>(dark + (screen_color & 8)) : dark;
}

CellStyle cell_style(std::uint8_t attribute, ColorDepth depth) noexcept {
  const int foreground = attribute & 0x0f;
  // The mask drops the blink bit, leaving backgrounds 0 to 7. Attribute 0x9E is thus a blinking 14
  // on 1: pair 25 at sixteen colours, or bold with pair 9 at eight.
  const int background = (attribute >> 4) & 0x07;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  switch (depth) {
    case ColorDepth::None:
      style.bold = (foreground & 8) != 0;
      break;
    case ColorDepth::Eight:
      style.bold = (foreground & 8) != 0;
      style.pair = pair_of(foreground & 7, background, depth);
      break;
    case ColorDepth::Sixteen:
      style.pair = pair_of(foreground, background, depth);
      break;
  }
  return style;
}

std::vector<ColorPair> color_pairs(ColorDepth depth) {
  std::vector<ColorPair> pairs;
  if (depth == ColorDepth::None) return pairs;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < foregrounds(depth); ++foreground) {
      const short pair = pair_of(foreground, background, depth);
      // Pair 0 is left out, so the result has 63 or 127 entries.
      if (pair == 0) continue;
      pairs.push_back({pair, terminal_color(foreground, depth), terminal_color(background, depth)});
    }
  }
  return pairs;
}

}  // namespace mapdb
