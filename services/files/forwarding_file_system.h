#pragma once
// A file system that passes every call to another one: the base of file systems that change
// a few calls and leave the rest as they are (a reader that keeps what it read, a test's
// injected faults), so that each overrides only those.

#include <cstddef>
#include <cstdint>
#include <string>

#include "services/files/file_system.h"

namespace mapdb {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  int open(const std::string& name, OpenMode mode) override { return inner_.open(name, mode); }
  std::size_t read(int fd, void* buffer, std::size_t n) override {
    return inner_.read(fd, buffer, n);
  }
  std::size_t write_at(int fd, const void* buffer, std::size_t n, std::uint64_t offset) override {
    return inner_.write_at(fd, buffer, n, offset);
  }
  void sync(int fd) override { inner_.sync(fd); }
  void close(int fd) override { inner_.close(fd); }
  bool is_directory(int fd) override { return inner_.is_directory(fd); }
  bool directory_exists(const std::string& name) override { return inner_.directory_exists(name); }
  void lock(int fd) override { inner_.lock(fd); }
  bool same_file(int a, int b) override { return inner_.same_file(a, b); }
  void rename_replacing(const std::string& from, const std::string& to) override {
    inner_.rename_replacing(from, to);
  }
  void rename_new(const std::string& from, const std::string& to) override {
    inner_.rename_new(from, to);
  }
  void remove_file(const std::string& name) override { inner_.remove_file(name); }

 protected:
  FileSystem& inner_;
};

}  // namespace mapdb
