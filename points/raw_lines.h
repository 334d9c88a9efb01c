#pragma once
// The bytes of a point file as the item reads take them. The check opens the file for its
// item reads through a RawLines, which hands every read on and keeps the bytes until the
// check has taken them, so that every item can be tied to the line where it starts and to
// the bytes it took, with the file read once (a pipe cannot be read twice). What is kept is
// bounded: the bytes read ahead of the item reads, and a summary of each item's bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "services/files/forwarding_file_system.h"

namespace mapdb {

// What one item's bytes hold, as far as the check asks.
struct RawItem {
  std::uint64_t size = 0;
  std::size_t leading_gap = 0;        // blanks and TABs before anything else
  std::uint64_t inner_line_ends = 0;  // line ends inside it, its own final one left out
  char last = '\0';                   // its last byte, when it has one
  bool holds_words = false;           // letters other than those of exponents (e, E, d, D)
  // Bytes that belong to no number, blank or comma: semicolons, quotes, a byte-order mark.
  bool holds_other = false;
  bool holds_digits = false;
  bool starts_line = false;        // its first byte is the first of a line
  bool starts_empty_line = false;  // and that line holds nothing but blanks or TABs
  bool ends_line() const noexcept { return size > 0 && (last == '\r' || last == '\n'); }
};

class RawLines : public ForwardingFileSystem {
 public:
  // The bytes of a line kept for messages and repairs; a longer line keeps its start.
  static constexpr std::size_t kLineKept = 4096;

  explicit RawLines(FileSystem& inner) : ForwardingFileSystem(inner) {}

  // The line (from 1) of the next byte to be taken.
  std::uint64_t line() const noexcept { return line_ends_ + 1; }
  // Takes the bytes from where the last take ended up to the file offset `end` (no further
  // than the item reads have read).
  const RawItem& take_to(std::uint64_t end);
  // Lines taken so far: the line ends, and a last line without one if it holds anything.
  std::uint64_t lines_taken() const noexcept { return line_ends_ + (mid_line_ ? 1 : 0); }
  // The line where the last take ended, from its start: the bytes taken (the first
  // kLineKept of them), then those that follow up to its line end, read ahead where the
  // item reads have not read them yet. Without the line end.
  std::string_view current_line();
  // Whether any byte follows the bytes taken. Reads on: only once the item reads are done.
  bool more_after_end();

  // The file system: every call handed on; the reads of the file opened first (read-only)
  // are kept for the takes.
  int open(const std::string& name, OpenMode mode) override;
  std::size_t read(int fd, void* buffer, std::size_t n) override;
  void close(int fd) override;

 private:
  // Reads more of the file into kept_; false at its end.
  bool read_more();
  void take_byte(char c);
  // Drops what was taken from the front of kept_.
  void compact();

  int fd_ = -1;
  bool file_end_ = false;
  // The bytes read and not yet taken, from file offset kept_from_ + kept_begin_.
  std::string kept_;
  std::size_t kept_begin_ = 0;
  std::uint64_t kept_from_ = 0;
  std::uint64_t served_ = 0;  // the file offset the item reads have read up to

  std::uint64_t line_ends_ = 0;
  bool after_return_ = false;  // a line feed right after a carriage return belongs to it
  bool mid_line_ = false;
  bool line_done_ = true;      // the last byte taken ended a line (or none was taken)
  bool item_started_ = false;  // a byte other than a blank or TAB taken in this item
  std::uint64_t item_line_ends_ = 0;
  RawItem item_;
  RawItem done_;
  std::string line_text_;  // the current line so far (its first kLineKept bytes)
  std::string whole_line_;
};

}  // namespace mapdb
