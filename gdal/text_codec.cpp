/*
 * Converts titles and corner tables between their stored form and the text a user sees. Titles
 * pass through next_utf8 one code point at a time on the way in and through title_text on the way
 * out. Corner tables change axis order on both paths for a geographic data base, where the pair is
 * stored latitude first.
 */
#include "gdal/text_codec.h"

#include <charconv>
#include <sstream>

#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"
#include "mapdb/title_text.h"

namespace mapdb::gdal {
namespace {

// The next code point of UTF-8 text; an ill-formed byte is taken as U+FFFD.
char32_t next_utf8(const std::string& text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  // The lead byte tells how many bytes follow; a continuation byte in its place gives -1. For C3
  // A9, more is 1, the lead leaves 3, and 3 * 64 + 0x29 gives U+00E9.
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0) return 0xFFFD;
  char32_t c = lead & (0x3F >> more);
  for (; more > 0; --more) {
    if (i >= text.size()) return 0xFFFD;
    const auto next = static_cast<unsigned char>(text[i]);
    // The offending byte is not consumed, so the next call reads it as a lead of its own.
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (next & 0x3F);
    ++i;
  }
  return c;
}

}  // namespace

std::string title_to_utf8(const std::string& stored) {
  std::size_t end = stored.size();
  while (end > 0 && stored[end - 1] == ' ') --end;
  return title_text(std::string_view(stored).substr(0, end));
}

// `lossy` is set but not cleared, so the caller starts it at false. Characters cut off past the
// title length are not looked at and do not set it.
std::string title_from_utf8(const std::string& text, MapVariant variant, bool& lossy) {
  const std::size_t length = title_length(variant);
  std::string title;
  for (std::size_t i = 0; i < text.size() && title.size() < length;) {
    const char32_t c = next_utf8(text, i);
    if (c >= 0x20 && c < 0x7F) {
      title += static_cast<char>(c);
    } else if (const auto byte = title_byte(c)) {
      title += static_cast<char>(*byte);
    } else {
      title += '?';
      lossy = true;
    }
  }
  title.resize(length, ' ');
  return title;
}

std::string corners_text(MapVariant variant, const CornerTable& corners) {
  std::string out;
  for (const auto& [a, b] : corners) {
    if (!out.empty()) out += ',';
    out += real_text(drawing_x(variant, a, b)) + ' ' + real_text(drawing_y(variant, a, b));
  }
  return out;
}

std::optional<CornerTable> parse_corners(MapVariant variant, const std::string& text) {
  CornerTable corners{};
  std::size_t row = 0;
  std::istringstream pairs(text);
  std::string pair;
  while (std::getline(pairs, pair, ',')) {
    // A fifth pair is turned away before it could be written past the table.
    if (row == 4) return std::nullopt;
    double values[2];
    const char* p = pair.data();
    const char* end = pair.data() + pair.size();
    for (double& value : values) {
      while (p < end && *p == ' ') ++p;
      // from_chars ignores the locale, so the decimal sign is a point everywhere; it skips no
      // blanks, hence the loops around it.
      const auto result = std::from_chars(p, end, value);
      if (result.ec != std::errc{}) return std::nullopt;
      p = result.ptr;
    }
    while (p < end && *p == ' ') ++p;
    if (p != end) return std::nullopt;
    // The text "10 50" becomes the pair {50, 10} in a geographic data base.
    corners[row++] = variant == MapVariant::Geographic ? std::pair{values[1], values[0]}
                                                       : std::pair{values[0], values[1]};
  }
  if (row != 4) return std::nullopt;
  return corners;
}

}  // namespace mapdb::gdal
