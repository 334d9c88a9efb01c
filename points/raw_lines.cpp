#include "points/raw_lines.h"

#include "services/file_system.h"
#include "services/runtime_error.h"
#include "services/system_errors.h"

namespace mapdb {

RawLines::RawLines(FileSystem& file_system, const std::string& name)
    : file_system_(file_system), name_(name), block_(64 * 1024) {
  fd_ = open_for_input(file_system_, name_);
}

RawLines::~RawLines() {
  close_quietly(file_system_, fd_);
}

bool RawLines::fill() {
  block_pos_ = 0;
  block_len_ = 0;
  try {
    block_len_ = file_system_.read(fd_, block_.data(), block_.size());
  } catch (const OsError& e) {
    raise_runtime_error(error_number_for(FileOperation::Read, e.code, name_, file_system_));
  }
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
