#include "points/raw_lines.h"

#include "services/files/file.h"

namespace mapdb {

RawLines::RawLines(FileSystem& file_system, const std::string& name)
    : file_(File::open_input(file_system, name)), block_(64 * 1024) {}

RawLines::~RawLines() = default;

bool RawLines::fill() {
  block_pos_ = 0;
  block_len_ = file_->read(block_.data(), block_.size());
  return block_len_ > 0;
}

const std::string& RawLines::take_to(std::uint64_t end) {
  taken_.clear();
  while (offset_ < end) {
    if (block_pos_ == block_len_ && !fill()) break;
    const char c = block_[block_pos_++];
    ++offset_;
    taken_.push_back(c);
    if (c == '\n' && after_return_) {
      after_return_ = false;
      continue;
    }
    after_return_ = c == '\r';
    if (is_line_end(c)) {
      ++line_ends_;
      mid_line_ = false;
    } else if (c != '\x1A') {
      mid_line_ = true;  // a Ctrl-Z that ends the file is no line of its own
    }
  }
  return taken_;
}

bool RawLines::more_follows() {
  return block_pos_ < block_len_ || fill();
}

}  // namespace mapdb
