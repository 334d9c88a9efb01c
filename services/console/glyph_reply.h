#pragma once
// A reply given as UTF-8 text (a line of a script, or one typed at a terminal the full screen
// cannot drive) taken as the full screen takes its keys, so the same reply gives the same
// bytes in every mode: each character of two to four bytes becomes the byte of its glyph on
// the screen, or is left out when the screen has none for it; every other byte stays as it is.
// Where each byte came from is kept, so a file name is still used as it was given.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mapdb {

class GlyphReply {
 public:
  GlyphReply() = default;
  explicit GlyphReply(std::string given);

  // The reply as the screen holds it.
  const std::string& text() const noexcept { return text_; }
  // The given bytes behind byte i of the text: the UTF-8 character its glyph stands for, or
  // the byte itself.
  std::string_view given_of(std::size_t i) const;
  // Whether byte i of the text is the glyph of a UTF-8 character (rather than a byte kept).
  bool is_glyph(std::size_t i) const { return spans_[i].glyph; }
  // Keeps the first `n` bytes of the text only.
  void cut(std::size_t n);

  // The given bytes of a part of the text (an item of the reply), with the characters left out
  // around and inside it; nothing when the text does not hold it.
  bool given_part(std::string_view part, std::string& given) const;

 private:
  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool glyph = false;
  };
  std::string given_;
  std::string text_;
  std::vector<Span> spans_;
};

// The UTF-8 form of the glyph of a screen byte.
std::string glyph_utf8(unsigned char byte);

}  // namespace mapdb
