#include "tests/support/tmux_fifo_feed.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>

#include "tests/support/tmux_pane.h"

namespace mapdb::testing {

FifoFeed::FifoFeed(std::string path) : path_(std::move(path)) {
  if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_);
  // A reader that goes away makes a write fail with EPIPE, not end the test.
  std::signal(SIGPIPE, SIG_IGN);
}

FifoFeed::~FifoFeed() {
  stop_ = true;
  if (feeder_.joinable()) feeder_.join();
  if (fd_ >= 0) ::close(fd_);
}

// A FIFO opens for writing only once it has a reader; the program opens it when it comes to it.
bool FifoFeed::open() {
  if (fd_ >= 0) return true;
  return eventually([&] {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    return fd_ >= 0;
  });
}

bool FifoFeed::write(const std::string& text) {
  if (!open()) return false;
  std::string_view rest = text;
  while (!rest.empty() && !stop_) {
    const ssize_t put = ::write(fd_, rest.data(), rest.size());
    if (put > 0) {
      rest.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && errno == EAGAIN) {
      pollfd room{fd_, POLLOUT, 0};
      poll(&room, 1, 50);  // the reader has not taken the last block yet
    } else if (put < 0 && errno != EINTR) {
      return false;  // the reader has gone
    }
  }
  return rest.empty();
}

void FifoFeed::write_until_closed(const std::string& text) {
  feeder_ = std::thread([this, text] {
    while (!stop_ && write(text)) {
    }
  });
}

void FifoFeed::close() {
  stop_ = true;
  if (feeder_.joinable()) feeder_.join();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace mapdb::testing
