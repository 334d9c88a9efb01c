#pragma once
// A key from the keyboard: a character, or one of the editing keys of line entry.

namespace mapdb {

// Ctrl-C, which a terminal in raw mode sends as a byte of its own.
inline constexpr unsigned char kCtrlC = 3;

struct Key {
  enum class Code {
    Char,  // a character: `ch` holds its byte (Ctrl-C arrives as the character of code 3)
    Enter,
    Backspace,
    Del,
    Esc,
    Tab,
    Ins,
    Home,
    End,
    Left,
    Right,
    CtrlLeft,
    CtrlRight,
    CtrlEnd,
    CtrlBreak,
    Suspend,  // Ctrl-Z: the program is stopped until the shell continues it
    Redraw,   // Ctrl-L: the terminal is painted afresh
    NoGlyph,  // a character the screen has no glyph for: refused with the bell
    Other,    // a key that gives no character (function keys, arrows up and down)
  };
  Code code = Code::Other;
  unsigned char ch = 0;

  static constexpr Key character(unsigned char c) { return Key{Code::Char, c}; }
  static constexpr Key of(Code code) { return Key{code, 0}; }
  // Ctrl-C or Ctrl-Break: a break, which ends an entry and the run.
  constexpr bool is_break() const {
    return code == Code::CtrlBreak || (code == Code::Char && ch == kCtrlC);
  }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

}  // namespace mapdb
