#pragma once
// The line mode: what is written to the screen goes to standard output as a plain stream, and
// keys and replies come as whole lines of standard input. Scripts drive the programs this way,
// and so does an operator at a terminal that the full screen cannot drive: there the line is
// read key by key without the terminal's own echo, and only what stays in it is echoed, so
// arrow and function keys typed into a reply neither move the cursor nor stay in the reply.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "services/console/console_face.h"
#include "services/console/glyph_reply.h"
#include "services/console/unechoed_line.h"

namespace mapdb {

class LineFace : public ConsoleFace {
 public:
  explicit LineFace(TerminalIo& io);
  ~LineFace() override;

  // The one wait for a key in line mode: a whole input line is the key.
  Key read_key(const ScreenModel& screen) override;
  // One input line is the reply, taken literally and echoed as typed (unless it was typed at
  // the terminal, where it was echoed key by key).
  std::string read_reply(ScreenModel& screen) override;
  // Every line of a script is a reply that is still to come; none is thrown away.
  void discard_typeahead() override {}
  // A script's output holds no bell byte; a terminal rings.
  void bell() override;

  void flush(const ScreenModel& screen) override;
  void restore() override;
  // At a terminal: one key, raw; otherwise nobody is there to wait for.
  void wait_key_after_restore(std::string_view message) override;

  void char_written(unsigned char ch) override;
  void line_ended() override;
  void cursor_placed() override;

  // In a UTF-8 locale the bytes of the name as it was given; otherwise the name as it is.
  std::string file_name_of(std::string_view typed) override;

  // The next line of input without its "\n" (and a "\r" right before it), or nothing at the
  // end of input. Throws ProgramStop when a stop signal arrives while waiting.
  std::optional<std::string> read_line();

 private:
  static constexpr std::size_t kReadBlock = 4096;
  // A reply keeps its first 255 characters (one more byte for a "\r" before the line end).
  static constexpr std::size_t kMaxLineBytes = 256;
  // The same in a UTF-8 locale, where a character takes up to four bytes.
  static constexpr std::size_t kMaxUtf8LineBytes = 4 * 255 + 1;

  bool fill();
  void write_pending();
  std::optional<std::string> read_typed_line();

  TerminalIo& io_;
  bool at_terminal_;
  // Replies are UTF-8 text, taken as the full screen takes its keys; the screen's bytes are
  // written as the UTF-8 of their glyphs.
  bool utf8_;
  bool echoed_line_end_ = false;
  bool restored_ = false;
  std::array<char, kReadBlock> input_{};
  std::size_t pos_ = 0;
  std::size_t filled_ = 0;
  bool at_end_ = false;
  std::string pending_;
  bool line_has_chars_ = false;
  std::string output_line_;  // what was written since the last line end: the prompt
  UnechoedLine typed_line_;
  GlyphReply reply_;             // the last reply, in a UTF-8 locale
  bool echo_kept_byte_ = false;  // the echo writes a byte of the reply as it was given
};

}  // namespace mapdb
