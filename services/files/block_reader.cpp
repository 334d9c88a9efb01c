/*
 * Serves a file's bytes from one block, refilled as they are consumed. The unread bytes lie
 * between begin_ and end_; fill() appends to them, and taking or peeking calls it until there is
 * enough or the file ends. A fill may move or replace the block, so pointers obtained earlier go
 * stale.
 */
#include "services/files/block_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "services/files/file.h"

namespace mapdb {

BlockReader::BlockReader(std::unique_ptr<File> file, std::size_t first_block)
    : file_(std::move(file)),
      block_(std::make_unique_for_overwrite<char[]>(first_block)),
      capacity_(first_block) {}

BlockReader::~BlockReader() = default;

bool BlockReader::fill() {
  if (at_end_) return false;
  if (begin_ > 0) {
    std::memmove(block_.get(), block_.get() + begin_, end_ - begin_);
    // Shifting the start by the distance moved leaves offset() unchanged.
    block_start_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == capacity_) {
    // True here brings no new bytes; peek caps n at kBlockSize so that its loop still ends.
    if (capacity_ >= kBlockSize) return true;  // a full block: nothing to read into
    // A first block of 4096 grows to 16384, then 65536.
    const std::size_t larger = std::min(kBlockSize, 4 * capacity_);
    auto block = std::make_unique_for_overwrite<char[]>(larger);
    std::memcpy(block.get(), block_.get(), end_);
    block_ = std::move(block);
    capacity_ = larger;
  }
  const std::size_t got = file_->read(block_.get() + end_, capacity_ - end_);
  if (got == 0) {
    at_end_ = true;
    return false;
  }
  end_ += got;
  return true;
}

std::size_t BlockReader::take_across_reads(void* out, std::size_t n) {
  auto* to = static_cast<char*>(out);
  std::size_t got = 0;
  while (got < n) {
    if (available() == 0 && !fill()) break;
    const std::size_t part = std::min(n - got, available());
    std::memcpy(to + got, data(), part);
    advance(part);
    got += part;
  }
  return got;
}

std::string_view BlockReader::peek(std::size_t n) {
  n = std::min(n, kBlockSize);
  while (available() < n && fill()) {
  }
  return {data(), std::min(n, available())};
}

std::uint64_t BlockReader::length_to_end() {
  block_start_ += end_;
  begin_ = end_ = 0;
  while (!at_end_) {
    const std::size_t got = file_->read(block_.get(), capacity_);
    if (got == 0) at_end_ = true;
    block_start_ += got;
  }
  return block_start_;
}

}  // namespace mapdb
