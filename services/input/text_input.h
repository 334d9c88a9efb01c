#pragma once
// Text files open for item reads under a channel number.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/errors/runtime_error.h"
#include "services/files/block_reader.h"
#include "services/files/channels.h"
#include "services/input/item_kind.h"
#include "services/input/number_grammar.h"

namespace mapdb {

class File;
class FileSystem;

class TextInput : public Channel {
 public:
  static constexpr std::size_t kBlockSize = BlockReader::kBlockSize;
  static constexpr char kCtrlZ = 26;  // ends the file wherever it stands

  explicit TextInput(std::unique_ptr<File> file);
  ~TextInput() override;

  // Reads one item of each kind of the form, in order, into `values` (resized to fit).
  // Raises 62 at the end of the file before an item starts, 6 or 13 for a bad number.
  void read_items(const EntryForm& form, std::vector<ItemValue>& values);
  std::vector<ItemValue> read_items(const EntryForm& form);
  // One Real8 item, as read_items would give it. Inline: the common case of a point file.
  double read_real8() {
    ScannedNumber number;
    if (take_common_number(number)) return number.value;
    return read_real8_in_full();
  }
  // `count` Real8 items of the commonest form, digits with at most one point (at most 18
  // digits), each ended by a comma or a line end, all in the block: read at once, as that
  // many read_real8 calls would give them; false, having taken nothing, for anything else.
  bool take_plain_decimals(double* values, std::size_t count);

  // The first `limit` characters of one Text item as read_items would give it (all of them
  // when it is shorter), valid until the next read. Holds no more than `limit` characters
  // however long the item is.
  std::string_view read_text(std::size_t limit);
  // -1 when the next read would meet the end of the file, 0 otherwise.
  std::int16_t at_end() {
    if (!at_end_ && pushed_ < 0 && reader_.available() > 0 && *reader_.data() != kCtrlZ) return 0;
    return at_end_slowly();
  }
  // The byte offset in the file of the next character an item read takes (a character read
  // ahead and pushed back counts as not taken). Lets a checker tie items to their lines.
  std::uint64_t offset() const noexcept;

  void close() override;
  void close_quietly() noexcept override;

 private:
  // Where the collection of an item stopped.
  enum class Stop {
    Comma,     // taken already
    Return,    // a carriage return, read: a line feed right after it belongs to it
    LineFeed,  // a lone line feed, read: a line end of its own
    Gap,       // a blank (or, in a number, a TAB) or the closing quote, read
    End,       // the end of the file
  };
  class NumericItem;

  std::int16_t at_end_slowly();
  // One byte of the file, or -1 at its physical end or at a Ctrl-Z (the end flag is set).
  int next_byte();
  void push_back(int byte) noexcept;
  // Takes the bytes up to the next one that ends an item (a comma, a line end, Ctrl-Z, the end
  // of the file; in a number also a blank or TAB), block by block, keeping none; `other` is
  // set when one of them was neither a blank nor a NUL.
  void skip_item_bytes(bool numeric, bool& other);
  // The first byte of the next item, blanks (and, for a number, TABs) skipped; 62 at the end.
  int first_item_byte(bool numeric);

  // A numeric item whose number and terminator lie in the block in one of the common forms,
  // taken at once; false, having taken nothing, for any other.
  bool take_common_number(ScannedNumber& number);
  // Any numeric item, its characters scanned as they are read.
  ScannedNumber scan_numeric_item();
  ScannedNumber read_scanned_number();
  double read_real8_in_full();
  // The bytes that end a numeric item in the block, or make it leave the common path.
  static bool ends_numeric_run(char c) noexcept {
    return c == ',' || c == '\r' || c == '\n' || c == ' ' || c == '\t';
  }

  // A Text item without quote whose terminator lies in the block: its value, taken at once;
  // false, having taken nothing, for any other.
  bool take_plain_text(std::string_view& value);
  // Any Text item, collected into scratch_ (its first limit + 1 characters past the blanks
  // and TABs before it; `more` says whether a character other than a blank was left out).
  std::string_view collect_text(std::size_t limit);
  Stop collect_quoted_text(std::size_t limit);
  Stop collect_plain_text(std::size_t limit, bool& more);

  // Consumes what ends an item: a comma or one line end, blanks before it; anything else is
  // left for the next item.
  void finish_item(Stop stop, bool numeric);

  BlockReader reader_;
  int pushed_ = -1;  // a character read ahead, or -1
  bool at_end_ = false;
  std::string scratch_;
};

// The common path: the item, its terminator and what decides the terminator all lie in the
// block, so the bytes are looked at once, in place, and taken in one step. Everything it does
// not know (a pushed-back byte, the block's end, NUL, Ctrl-Z, other forms) goes the general way.
inline bool TextInput::take_common_number(ScannedNumber& number) {
  if (at_end_ || pushed_ >= 0) return false;
  const char* const begin = reader_.data();
  const char* const end = begin + reader_.available();
  const char* p = begin;
  // Most items start at once: a byte above the blank is the one test they need.
  while (p < end && static_cast<unsigned char>(*p) <= ' ' && (*p == ' ' || *p == '\t')) ++p;
  // `number` is the caller's to drop when the common path declines.
  const char* q = scan_common_number(p, end, number);
  if (q == nullptr || q == end) return false;
  if (*q == ',' || *q == '\n') {
    reader_.advance(static_cast<std::size_t>(q + 1 - begin));
    return true;
  }
  if (*q == ' ' || *q == '\t') {
    while (q < end && (*q == ' ' || *q == '\t')) ++q;
    if (q == end || *q == kCtrlZ) return false;
    if (*q == ',' || *q == '\n') {
      reader_.advance(static_cast<std::size_t>(q + 1 - begin));
      return true;
    }
    if (*q != '\r') {
      // Left for the next item, as a pushed-back byte would be.
      reader_.advance(static_cast<std::size_t>(q - begin));
      return true;
    }
  }
  if (*q != '\r' || q + 1 == end || q[1] == kCtrlZ) return false;
  reader_.advance(static_cast<std::size_t>(q + (q[1] == '\n' ? 2 : 1) - begin));
  return true;
}

inline bool TextInput::take_plain_decimals(double* values, std::size_t count) {
  if (at_end_ || pushed_ >= 0) return false;
  const char* const begin = reader_.data();
  const char* const end = begin + reader_.available();
  const char* p = begin;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t significand = 0;
    const char* q = common_number::take_digits(p, end, significand);
    long digits = q - p;
    long scale = 0;
    if (q < end && *q == '.') {
      const char* const fraction = q + 1;
      q = common_number::take_digits(fraction, end, significand);
      scale = -(q - fraction);
      digits -= scale;
    }
    if (digits == 0 || digits > 18 || q == end) return false;
    const char* next = q + 1;
    if (*q == '\r') {
      // A line end of its own, with the line feed after it if there is one; what follows
      // must be in the block to tell.
      if (next == end || *next == kCtrlZ) return false;
      if (*next == '\n') ++next;
    } else if (*q != ',' && *q != '\n') {
      return false;
    }
    values[i] = common_number::decimal_value(significand, scale, false);
    p = next;
  }
  reader_.advance(static_cast<std::size_t>(p - begin));
  return true;
}

// Opens a file for item reads on a channel: 52 for a bad channel or an empty name, 64 for a
// name the file-name rules refuse, 55 for a channel in use (before the file system is
// touched), then 53, 76, 70 or 75 from the file system.
void open_text_input(Channels& channels, FileSystem& file_system, const std::string& name,
                     int channel, SourcePlace where = SourcePlace::current());

// The text file open on a channel; 52 when none is.
TextInput& text_input_on(Channels& channels, int channel);

}  // namespace mapdb
