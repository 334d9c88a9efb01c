#pragma once
// A file system that passes every call to another one: the base of test file systems that
// change a few calls and leave the rest as they are, so that each overrides only those.

#include <cstddef>
#include <cstdint>
#include <string>

#include "services/files/file_system.h"

namespace mapdb::testing {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

  int open(const std::string& name, OpenMode mode) override { return target_.open(name, mode); }
  std::size_t read(int fd, void* buffer, std::size_t n) override {
    return target_.read(fd, buffer, n);
  }
  std::size_t write_at(int fd, const void* buffer, std::size_t n, std::uint64_t offset) override {
    return target_.write_at(fd, buffer, n, offset);
  }
  void sync(int fd) override { target_.sync(fd); }
  void close(int fd) override { target_.close(fd); }
  bool is_directory(int fd) override { return target_.is_directory(fd); }
  bool directory_exists(const std::string& name) override { return target_.directory_exists(name); }
  void lock(int fd) override { target_.lock(fd); }

 private:
  FileSystem& target_;
};

}  // namespace mapdb::testing
