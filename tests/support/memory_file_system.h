#pragma once
// A file system held in memory, behind the same seam as the real one: for the fuzz targets,
// which read thousands of small files a second and must not wait for a disk.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/files/file_system.h"

namespace mapdb::testing {

class MemoryFileSystem : public FileSystem {
 public:
  // Puts a file of these bytes under the name, replacing one there.
  void put(const std::string& name, std::string_view bytes);
  // From now on a read returns at most n bytes, as a pipe may.
  void limit_reads(std::size_t n) { read_limit_ = n; }

  int open(const std::string& name, OpenMode mode) override;
  std::size_t read(int fd, void* buffer, std::size_t n) override;
  std::size_t write_at(int fd, const void* buffer, std::size_t n, std::uint64_t offset) override;
  void sync(int fd) override;
  void close(int fd) override;
  bool is_directory(int fd) override;
  // Every directory exists: names are only keys here.
  bool directory_exists(const std::string& name) override;
  // A lock held by one descriptor of a file refuses it to the others until that one closes.
  void lock(int fd) override;

 private:
  struct Open {
    std::shared_ptr<std::string> bytes;
    std::size_t position = 0;
    bool readable = false;
    bool writable = false;
    bool locked = false;
  };
  Open& open_file(int fd);

  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::vector<Open> open_;  // by descriptor; a closed one has no bytes
  std::size_t read_limit_ = static_cast<std::size_t>(-1);
};

}  // namespace mapdb::testing
