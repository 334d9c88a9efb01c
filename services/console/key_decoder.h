#pragma once
// The bytes a terminal's keyboard sends, decoded into keys. Pure: the caller hands in the bytes
// with the time they came, and asks for keys with the time it asks. Knows the forms that the
// common terminals send for the editing keys (CSI and SS3 sequences, with or without modifier
// parameters), adds the key strings of the terminal description, and swallows every other
// complete escape sequence and every Alt+key, so none of their bytes is ever typed.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/console/key.h"

namespace mapdb {

// How long the rest of an escape sequence (or of a multibyte character) is waited for after its
// last byte: long enough for a remote login that splits a sequence across packets.
inline constexpr std::int64_t kSequenceWaitMs = 100;

// A key string of the terminal description and the key it stands for.
struct KeyString {
  std::string bytes;
  Key::Code code;
};

// How the bytes that are not escape sequences stand for characters.
enum class KeyCharset {
  Utf8,        // UTF-8; a byte that starts no valid character is one dropped key
  SingleByte,  // one byte, one key; bytes 128..255 by the table given
};

// The key a byte 128..255 gives in a single-byte charset, indexed by byte - 128.
using HighByteKeys = std::array<Key, 128>;

// How the start of some bytes reads as one key.
struct KeyMatch {
  enum class Status { Complete, Incomplete };
  Status status = Status::Incomplete;
  std::size_t length = 0;  // bytes the key takes (Complete)
  Key key;
};

// The key at the start of `bytes` (which start with ESC), by the common forms and the
// terminal's own key strings; Incomplete while more bytes could still change what it is.
KeyMatch match_escape(std::string_view bytes, const std::vector<KeyString>& terminal_keys);

// A typed character (not a function key): the control characters of the editing keys, Ctrl-C
// as the character of code 3, Ctrl-L and Ctrl-Z as the terminal's own keys, printable
// characters and the glyphs of the PC character set as their bytes; any other character is a
// key without a glyph, any other control character a key without a character.
Key decode_typed_char(char32_t ch) noexcept;

// A reply line typed at a terminal without its escape sequences; every other byte is kept.
std::string without_escape_sequences(std::string_view line);

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyCharset charset = KeyCharset::Utf8,
                      std::vector<KeyString> terminal_keys = {}, HighByteKeys high = {});

  // Bytes as they came from the terminal, at `now_ms` (any monotonic clock in milliseconds).
  void feed(std::string_view bytes, std::int64_t now_ms);
  // The next whole key, if there is one by `now_ms`: an unfinished sequence counts as finished
  // once kSequenceWaitMs have gone by since its last byte.
  std::optional<Key> next(std::int64_t now_ms);
  // When an unfinished sequence will be taken as it stands, if one is held.
  std::optional<std::int64_t> deadline() const;
  // Forgets every byte held.
  void clear() noexcept { pending_.clear(); }

 private:
  KeyMatch match(std::string_view bytes) const;

  KeyCharset charset_;
  std::vector<KeyString> terminal_keys_;
  HighByteKeys high_;
  std::string pending_;
  std::int64_t last_byte_ms_ = 0;
};

}  // namespace mapdb
