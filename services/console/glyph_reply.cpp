#include "services/console/glyph_reply.h"

#include <optional>
#include <utility>

#include "services/console/terminal_glyphs.h"
#include "services/console/utf8.h"

namespace mapdb {
namespace {

// The length of the UTF-8 character of two to four bytes at the start of `bytes`, and its code
// point; 0 for anything else.
std::size_t multibyte_character(std::string_view bytes, char32_t& ch) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = utf8_length(lead);
  if (length < 2 || bytes.size() < length) return 0;
  ch = lead & (0x7f >> length);
  for (std::size_t at = 1; at < length; ++at) {
    const auto b = static_cast<unsigned char>(bytes[at]);
    if (!utf8_continues(lead, at, b)) return 0;
    ch = (ch << 6) | (b & 0x3f);
  }
  return length;
}

}  // namespace

GlyphReply::GlyphReply(std::string given) : given_(std::move(given)) {
  std::size_t i = 0;
  while (i < given_.size()) {
    char32_t ch = 0;
    const std::size_t length = multibyte_character(std::string_view(given_).substr(i), ch);
    if (length == 0) {
      text_.push_back(given_[i]);
      spans_.push_back({i, i + 1, false});
      ++i;
      continue;
    }
    if (const std::optional<unsigned char> glyph = cp437_byte(ch)) {
      text_.push_back(static_cast<char>(*glyph));
      spans_.push_back({i, i + length, true});
    }
    i += length;
  }
}

std::string_view GlyphReply::given_of(std::size_t i) const {
  return std::string_view(given_).substr(spans_[i].begin, spans_[i].end - spans_[i].begin);
}

void GlyphReply::cut(std::size_t n) {
  if (n >= text_.size()) return;
  text_.resize(n);
  given_.resize(spans_[n].begin);
  spans_.resize(n);
}

bool GlyphReply::given_part(std::string_view part, std::string& given) const {
  const std::size_t at = text_.find(part);
  if (at == std::string::npos) return false;
  // From just after the character before the part to just before the one after it.
  const std::size_t begin = at == 0 ? 0 : spans_[at - 1].end;
  const std::size_t end =
      at + part.size() == text_.size() ? given_.size() : spans_[at + part.size()].begin;
  given = given_.substr(begin, end - begin);
  return true;
}

std::string glyph_utf8(unsigned char byte) {
  const char32_t ch = cp437_glyph(byte);
  std::string bytes;
  if (ch < 0x80) {
    bytes.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    bytes.push_back(static_cast<char>(0xc0 | (ch >> 6)));
    bytes.push_back(static_cast<char>(0x80 | (ch & 0x3f)));
  } else {
    bytes.push_back(static_cast<char>(0xe0 | (ch >> 12)));
    bytes.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3f)));
    bytes.push_back(static_cast<char>(0x80 | (ch & 0x3f)));
  }
  return bytes;
}

}  // namespace mapdb
