#pragma once
// A point file whose first bytes are read before the check or the repair starts (to tell
// which builder the file is for) and read again from there without opening it twice: the
// descriptor stays open and the bytes already read are handed out once more, so a pipe or
// a FIFO serves as well as a plain file.

#include <cstddef>
#include <string>
#include <string_view>

#include "services/files/forwarding_file_system.h"

namespace mapdb {

class PeekedFile : public ForwardingFileSystem {
 public:
  explicit PeekedFile(FileSystem& inner) : ForwardingFileSystem(inner) {}
  ~PeekedFile() override;
  PeekedFile(const PeekedFile&) = delete;
  PeekedFile& operator=(const PeekedFile&) = delete;

  // Opens the input file and reads its start: until `lines` line ends, `bytes` bytes or its
  // end. Raises the RuntimeError of a file that cannot be opened or read.
  void peek(const std::string& name, std::size_t lines, std::size_t bytes);
  std::string_view start() const noexcept { return start_; }
  // Whether the start is the whole file.
  bool whole() const noexcept { return whole_; }

  // The next read-only open of the peeked file gets its descriptor back, read from the
  // start again; every other call is handed on.
  int open(const std::string& name, OpenMode mode) override;
  std::size_t read(int fd, void* buffer, std::size_t n) override;
  void close(int fd) override;

 private:
  std::string name_;
  int fd_ = -1;
  bool peeking_ = false;
  bool parked_ = false;  // closed by the peek, open underneath, waiting for the next open
  bool whole_ = false;
  std::string start_;
  std::size_t served_ = 0;  // of start_, to the reads after the peek
};

}  // namespace mapdb
