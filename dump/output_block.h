#pragma once
// What a format writes, gathered in a block and handed to the stream a block at a time, each
// number written in place: a write or a string per point costs more than the point, and
// blocks of a mebibyte cost the system half what blocks of 64 KiB do.

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

namespace mapdb {

class OutputBlock {
 public:
  static constexpr std::size_t kSize = 1024 * 1024;

  explicit OutputBlock(std::ostream& out);
  // Also on the way out of a reading that failed: what was gathered before it is written.
  ~OutputBlock();
  OutputBlock(const OutputBlock&) = delete;
  OutputBlock& operator=(const OutputBlock&) = delete;

  // Room for `n` more characters (at most kSize) at the returned place; advance_to then
  // names where the written ones end.
  char* room(std::size_t n) {
    if (kSize - used_ < n) write_out();
    return block_.get() + used_;
  }
  void advance_to(const char* end) noexcept {
    used_ = static_cast<std::size_t>(end - block_.get());
  }
  // Any length of text.
  void append(std::string_view text);
  // What is gathered, to the stream.
  void write_out();

 private:
  std::ostream& out_;
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

// The characters at `at`, returning their end: the constant parts of a point's text.
inline char* put(char* at, std::string_view text) noexcept {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace mapdb
