#pragma once
// The bytes of a point file as they stand, read a second time alongside the item reads, so
// that every item can be tied to the line where it starts and to the bytes it took.

#include <cstdint>
#include <memory>
#include <string>

#include "services/files/block_reader.h"

namespace mapdb {

class FileSystem;

class RawLines {
 public:
  RawLines(FileSystem& file_system, const std::string& name);
  ~RawLines();
  RawLines(const RawLines&) = delete;
  RawLines& operator=(const RawLines&) = delete;

  // The line (from 1) of the next byte to be taken.
  std::uint64_t line() const noexcept { return line_ends_ + 1; }
  // Takes the bytes from where the last take ended up to the file offset `end`.
  const std::string& take_to(std::uint64_t end);
  // Lines taken so far: the line ends, and a last line without one if it holds anything.
  std::uint64_t lines_taken() const noexcept { return line_ends_ + (mid_line_ ? 1 : 0); }
  // Whether any byte follows the bytes taken.
  bool more_follows();

 private:
  BlockReader reader_;
  std::uint64_t line_ends_ = 0;
  bool after_return_ = false;  // a line feed right after a carriage return belongs to it
  bool mid_line_ = false;
  std::string taken_;
};

// Whether a byte ends a line as the item reads see it: a carriage return or a line feed.
inline bool is_line_end(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace mapdb
