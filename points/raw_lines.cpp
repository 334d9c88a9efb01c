/*
 * Sits between the item reads and the file, and keeps a copy of the bytes until they are folded
 * into a RawItem. Three file offsets stay in order: the next byte to take (kept_from_ +
 * kept_begin_), served_, and the end of kept_, which lies past served_ when current_line or
 * more_after_end has read ahead. So read comes first, then take_to up to an offset already served;
 * take_byte carries the line count and the line's text on from item to item.
 */
#include "points/raw_lines.h"

#include <algorithm>
#include <cstring>

namespace mapdb {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;
// Bytes the item reads have read but not taken: beyond this the oldest are taken at once.
// The item reads never hold more than a block unused, so those bytes belong to the item
// being read, however long it is.
constexpr std::uint64_t kMostUntaken = 1024 * 1024;
constexpr std::uint64_t kUntakenAfterFold = 256 * 1024;

bool is_line_end(char c) {
  return c == '\r' || c == '\n';
}

// A byte of a number, a blank or a separator the item reads know.
bool is_number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ',' || c == ' ' ||
         c == '\t' || c == '!' || c == '#' || c == '\r' || c == '\n' || c == '\x1A';
}

bool is_word_letter(char c) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter && c != 'e' && c != 'E' && c != 'd' && c != 'D';
}

}  // namespace

int RawLines::open(const std::string& name, OpenMode mode) {
  const int fd = inner_.open(name, mode);
  // -1 means no file chosen yet and -2 that it was closed, so a later read-only open passes
  // straight through.
  if (fd_ == -1 && mode == OpenMode::ReadOnly) fd_ = fd;
  return fd;
}

void RawLines::close(int fd) {
  if (fd == fd_) fd_ = -2;  // the point file is read once
  inner_.close(fd);
}

bool RawLines::read_more() {
  if (file_end_ || fd_ < 0) return false;
  compact();
  const std::size_t old = kept_.size();
  kept_.resize(old + kReadSize);
  std::size_t got = 0;
  try {
    got = inner_.read(fd_, kept_.data() + old, kReadSize);
  } catch (...) {
    // Without this, bytes that were never read would count as part of the file.
    kept_.resize(old);
    throw;
  }
  kept_.resize(old + got);
  if (got == 0) file_end_ = true;
  return got > 0;
}

std::size_t RawLines::read(int fd, void* buffer, std::size_t n) {
  if (fd != fd_) return inner_.read(fd, buffer, n);
  if (served_ == kept_from_ + kept_.size() && !read_more()) return 0;
  const std::uint64_t kept_end = kept_from_ + kept_.size();
  const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(n, kept_end - served_));
  std::memcpy(buffer, kept_.data() + (served_ - kept_from_), part);
  served_ += part;
  const std::uint64_t taken = kept_from_ + kept_begin_;
  // With full blocks of 64 KiB, 1088 KiB is the first untaken amount over the bound: 832 KiB are
  // folded into item_ and 256 KiB stay. item_ is not reset here, so take_to still sums up the
  // whole item.
  if (served_ - taken > kMostUntaken) {
    const std::uint64_t to = served_ - kUntakenAfterFold;
    while (kept_from_ + kept_begin_ < to) take_byte(kept_[kept_begin_++]);
  }
  return part;
}

void RawLines::compact() {
  if (kept_begin_ == 0 || (kept_begin_ < kReadSize && kept_begin_ < kept_.size())) return;
  kept_.erase(0, kept_begin_);
  kept_from_ += kept_begin_;
  kept_begin_ = 0;
}

void RawLines::take_byte(char c) {
  if (item_.size == 0) item_.starts_line = line_done_;
  ++item_.size;
  item_.last = c;
  if (!item_started_ && (c == ' ' || c == '\t')) {
    ++item_.leading_gap;
  } else {
    if (!item_started_ && item_.starts_line && is_line_end(c)) item_.starts_empty_line = true;
    item_started_ = true;
  }
  if (is_word_letter(c)) {
    item_.holds_words = true;
  } else if (!is_number_byte(c) && c != 'e' && c != 'E' && c != 'd' && c != 'D') {
    item_.holds_other = true;
  }
  if (c >= '0' && c <= '9') item_.holds_digits = true;
  if (c == '\n' && after_return_) {
    after_return_ = false;
    return;
  }
  after_return_ = c == '\r';
  // The text of an ended line stays until the next line's first byte, so current_line can still
  // give it after its line end was taken.
  if (line_done_) {
    line_text_.clear();
    line_done_ = false;
  }
  if (is_line_end(c)) {
    ++line_ends_;
    ++item_line_ends_;
    mid_line_ = false;
    line_done_ = true;
    return;
  }
  if (c != '\x1A') mid_line_ = true;  // a Ctrl-Z that ends the file is no line of its own
  if (line_text_.size() < kLineKept) line_text_.push_back(c);
}

const RawItem& RawLines::take_to(std::uint64_t end) {
  end = std::min(end, served_);
  while (kept_from_ + kept_begin_ < end) take_byte(kept_[kept_begin_++]);
  done_ = item_;
  // An item of two lines that both end in CR LF counts two ends, one of them inner. An item that
  // is only the LF of a split CR LF has counted none, and the test keeps the difference from
  // wrapping below zero.
  done_.inner_line_ends = item_line_ends_ - (done_.ends_line() && item_line_ends_ > 0 ? 1 : 0);
  item_ = RawItem{};
  item_line_ends_ = 0;
  item_started_ = false;
  return done_;
}

std::string_view RawLines::current_line() {
  whole_line_ = line_text_;
  if (line_done_) return whole_line_;
  // A file offset, not an index: read_more may compact kept_ and shift the indexes.
  std::uint64_t at = kept_from_ + kept_begin_;
  while (whole_line_.size() < kLineKept) {
    if (at == kept_from_ + kept_.size() && !read_more()) break;
    const char c = kept_[static_cast<std::size_t>(at - kept_from_)];
    if (is_line_end(c)) break;
    whole_line_.push_back(c);
    ++at;
  }
  return whole_line_;
}

bool RawLines::more_after_end() {
  return kept_begin_ < kept_.size() || read_more();
}

}  // namespace mapdb
