// The pure parts of the full-screen face: glyphs and colours.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "services/console/attribute_colors.h"
#include "services/console/terminal_glyphs.h"

namespace mapdb {
namespace {

// Bytes below 0x20 are shown as pictures and not obeyed as control codes, so 0x0A has a glyph of
// its own; byte 0 shows as a blank.
TEST(TerminalGlyphs, EveryByteHasTheGlyphOfThePcCharacterSet) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  };
  const std::vector<Case> cases = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x0A, U'\u25D9'}, {0x1F, U'\u25BC'},
      {'A', U'A'},       {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x82, U'\u00E9'},
      {0xB0, U'\u2591'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'},
      {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_glyph(c.byte), c.glyph) << int{c.byte};

  // Byte 0 is left out because it shares its blank with byte 0x20. All other glyphs must differ,
  // or cp437_byte could not lead each one back to its byte.
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t glyph = cp437_glyph(static_cast<unsigned char>(byte));
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph of byte " << byte << " repeated";
    EXPECT_EQ(cp437_byte(glyph), byte);
  }
  // The euro sign is not in the set, so it has no byte.
  EXPECT_EQ(cp437_byte(U'\u20AC'), std::nullopt);
}

// The exclusive or with 7 gives the usual 0x07 pair 0. For 0x1F with sixteen colours it is 16 +
// (15 ^ 7) = 24; with eight, the bright bit becomes bold and the pair is 8 + (7 ^ 7) = 8. The top
// bit of the attribute becomes blink.
TEST(AttributeColors, AttributesMapToPairsBoldAndBlink) {
  struct Case {
    std::uint8_t attribute;
    ColorDepth depth;
    CellStyle style;
  };
  // Pair of foreground f on background b: b * (16 or 8) + (f ^ 7).
  const std::vector<Case> cases = {
      {0x07, ColorDepth::Sixteen, {0, false, false}},
      {0x1F, ColorDepth::Sixteen, {24, false, false}},
      {0x1F, ColorDepth::Eight, {8, true, false}},
      {0x1F, ColorDepth::None, {0, true, false}},
      {0x9E, ColorDepth::Sixteen, {25, false, true}},
      {0xF0, ColorDepth::Eight, {63, false, true}},
      {0xF0, ColorDepth::Sixteen, {119, false, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cell_style(c.attribute, c.depth), c.style) << int{c.attribute};
  }
}

// Attributes and terminals number colours differently, with red and blue swapped: 1 becomes 4 and
// 6 becomes 3.
TEST(AttributeColors, PairsCoverEveryCombinationOnceWithTerminalColours) {
  EXPECT_EQ(terminal_color(1, ColorDepth::Sixteen), 4);  // blue
  EXPECT_EQ(terminal_color(6, ColorDepth::Sixteen), 3);  // brown on the yellow slot
  EXPECT_EQ(terminal_color(15, ColorDepth::Sixteen), 15);
  EXPECT_EQ(terminal_color(15, ColorDepth::Eight), 7);

  // 16 times 8 combinations make 128 and 8 times 8 make 64; pair 0 is not listed, which leaves 127
  // and 63.
  for (const auto& [depth, count] : std::vector<std::pair<ColorDepth, std::size_t>>{
           {ColorDepth::Sixteen, 127}, {ColorDepth::Eight, 63}, {ColorDepth::None, 0}}) {
    const std::vector<ColorPair> pairs = color_pairs(depth);
    EXPECT_EQ(pairs.size(), count);
    std::set<short> numbers;
    for (const ColorPair& pair : pairs) {
      EXPECT_TRUE(numbers.insert(pair.pair).second);
      EXPECT_GT(pair.pair, 0);
      EXPECT_LE(static_cast<std::size_t>(pair.pair), count);
    }
  }
  // Starts as false so that a missing pair 24 fails the test as well.
  bool bright_white_on_blue = false;
  for (const ColorPair& pair : color_pairs(ColorDepth::Sixteen)) {
    if (pair.pair == cell_style(0x1F, ColorDepth::Sixteen).pair) {
      bright_white_on_blue = pair.foreground == 15 && pair.background == 4;
    }
  }
  EXPECT_TRUE(bright_white_on_blue);

  // Pairs count as much as colours: 16 colours with only 64 pairs fall back to Eight, and 8
  // colours with 32 pairs to None.
  EXPECT_EQ(color_depth(true, 256, 65536), ColorDepth::Sixteen);
  EXPECT_EQ(color_depth(true, 16, 64), ColorDepth::Eight);
  EXPECT_EQ(color_depth(true, 8, 64), ColorDepth::Eight);
  EXPECT_EQ(color_depth(true, 8, 32), ColorDepth::None);
  EXPECT_EQ(color_depth(false, 256, 65536), ColorDepth::None);
}

}  // namespace
}  // namespace mapdb
