#pragma once
// A file read front to back in blocks: what item input, the point file check and the data base
// reader read through. The block is refilled only when its bytes are used up (or when more are
// asked for than it holds), so a caller may scan the bytes in place.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace mapdb {

class File;

class BlockReader {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // The block starts at `first_block` bytes and grows fourfold up to kBlockSize as the file
  // proves longer: a reader of many small files need not pay for a full block each.
  explicit BlockReader(std::unique_ptr<File> file, std::size_t first_block = kBlockSize);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  File& file() noexcept { return *file_; }

  // The bytes read and not yet taken.
  const char* data() const noexcept { return block_.get() + begin_; }
  std::size_t available() const noexcept { return end_ - begin_; }
  // Takes n of the available bytes.
  void advance(std::size_t n) noexcept { begin_ += n; }

  // Appends the next read to the bytes available, moving them to the front of the block (and
  // growing it when full); false at the end of the file. Raises the file's read error (57).
  bool fill();
  // Copies up to n bytes out and takes them; fewer only at the end of the file.
  std::size_t take(void* out, std::size_t n) {
    // Inline for the common case, bytes already read: a record reader takes every record so.
    if (n > available()) return take_across_reads(out, n);
    std::memcpy(out, data(), n);
    advance(n);
    return n;
  }
  // The next n bytes (at most a block) without taking them; fewer at the end of the file.
  std::string_view peek(std::size_t n);
  // Reads to the end of the file and takes everything; the length of the whole file.
  std::uint64_t length_to_end();

  // The file offset of the next byte to be taken.
  std::uint64_t offset() const noexcept { return block_start_ + begin_; }

 private:
  std::size_t take_across_reads(void* out, std::size_t n);

  std::unique_ptr<File> file_;
  std::unique_ptr<char[]> block_;  // not zero-filled: only bytes a read stored are looked at
  std::size_t capacity_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t block_start_ = 0;  // the file offset of block_[0]
  bool at_end_ = false;
};

}  // namespace mapdb
