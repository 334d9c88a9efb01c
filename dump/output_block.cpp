/*
 * Copies text into a fixed block that goes to the stream when room runs out, on request and at
 * destruction.
 */
#include "dump/output_block.h"

#include <algorithm>

namespace mapdb {

OutputBlock::OutputBlock(std::ostream& out) : out_(out), block_(std::make_unique<char[]>(kSize)) {}

OutputBlock::~OutputBlock() {
  write_out();
}

void OutputBlock::append(std::string_view text) {
  while (!text.empty()) {
    // Text that exactly fills the block waits here until more comes.
    if (used_ == kSize) write_out();
    const std::size_t n = std::min(text.size(), kSize - used_);
    text.copy(block_.get() + used_, n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void OutputBlock::write_out() {
  out_.write(block_.get(), static_cast<std::streamsize>(used_));
  used_ = 0;
}

}  // namespace mapdb
