#include "points/peeked_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "services/files/file.h"

namespace mapdb {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;

// CR, LF and CR LF each end a line; a CR LF cut between two reads may count twice, which a
// bound on the lines read can bear.
std::size_t line_ends(std::string_view bytes) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
      ++n;
  }
  return n;
}

}  // namespace

PeekedFile::~PeekedFile() {
  if (parked_) close_quietly(inner_, fd_);
}

void PeekedFile::peek(const std::string& name, std::size_t lines, std::size_t bytes) {
  name_ = name;
  peeking_ = true;
  struct Done {
    bool& peeking;
    ~Done() { peeking = false; }
  } done{peeking_};
  std::unique_ptr<File> file = File::open_input(*this, name);
  std::string buffer(kReadSize, '\0');
  std::size_t ends = 0;
  while (ends < lines && start_.size() < bytes) {
    const std::size_t before = start_.size();
    if (file->read(buffer.data(), buffer.size()) == 0) {
      whole_ = true;
      break;
    }
    ends += line_ends(std::string_view(start_).substr(before));
  }
  file.reset();  // parks the descriptor
}

int PeekedFile::open(const std::string& name, OpenMode mode) {
  if (parked_ && mode == OpenMode::ReadOnly && name == name_) {
    parked_ = false;
    served_ = 0;
    return fd_;
  }
  const int fd = inner_.open(name, mode);
  if (peeking_ && fd_ == -1 && mode == OpenMode::ReadOnly) fd_ = fd;
  return fd;
}

std::size_t PeekedFile::read(int fd, void* buffer, std::size_t n) {
  if (fd != fd_) return inner_.read(fd, buffer, n);
  if (peeking_) {
    const std::size_t got = inner_.read(fd, buffer, n);
    start_.append(static_cast<const char*>(buffer), got);
    return got;
  }
  if (served_ < start_.size()) {
    const std::size_t part = std::min(n, start_.size() - served_);
    std::memcpy(buffer, start_.data() + served_, part);
    served_ += part;
    return part;
  }
  if (whole_) return 0;  // the end was read already; a pipe need not say so twice
  return inner_.read(fd, buffer, n);
}

void PeekedFile::close(int fd) {
  if (fd == fd_ && peeking_) {
    parked_ = true;
    return;
  }
  if (fd == fd_) fd_ = -2;  // read once
  inner_.close(fd);
}

}  // namespace mapdb
