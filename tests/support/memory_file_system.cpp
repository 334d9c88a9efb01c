/*
 * Files are shared strings: files_ finds them by name, and open_, indexed by descriptor, holds the
 * same strings with a read position and access flags. Bytes written through one descriptor are
 * therefore seen at once by the others on that file. Calls on a descriptor go through open_file,
 * which throws EBADF for one that is not open.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mapdb::testing {

void MemoryFileSystem::put(const std::string& name, std::string_view bytes) {
  auto& file = files_[name];
  if (!file) file = std::make_shared<std::string>();
  // Assigned in place, so descriptors already open on the name read the new bytes.
  file->assign(bytes);
}

int MemoryFileSystem::open(const std::string& name, OpenMode mode) {
  auto found = files_.find(name);
  if (mode == OpenMode::CreateNew) {
    if (found != files_.end()) throw OsError{EEXIST};
    found = files_.emplace(name, std::make_shared<std::string>()).first;
  } else if (found == files_.end()) {
    throw OsError{ENOENT};
  }
  // CreateNew yields a descriptor that can write but not read.
  Open file{found->second, 0, mode == OpenMode::ReadOnly || mode == OpenMode::ReadWrite,
            mode != OpenMode::ReadOnly};
  // The lowest closed slot is reused first, as POSIX numbers descriptors.
  for (std::size_t fd = 0; fd < open_.size(); ++fd) {
    if (!open_[fd].bytes) {
      open_[fd] = std::move(file);
      return static_cast<int>(fd);
    }
  }
  open_.push_back(std::move(file));
  return static_cast<int>(open_.size() - 1);
}

MemoryFileSystem::Open& MemoryFileSystem::open_file(int fd) {
  if (fd < 0 || static_cast<std::size_t>(fd) >= open_.size() || !open_[fd].bytes) {
    throw OsError{EBADF};
  }
  return open_[static_cast<std::size_t>(fd)];
}

std::size_t MemoryFileSystem::read(int fd, void* buffer, std::size_t n) {
  Open& file = open_file(fd);
  if (!file.readable) throw OsError{EBADF};
  const std::string& bytes = *file.bytes;
  // The position can lie past the end after put stores a shorter file; the test keeps the
  // subtraction from wrapping.
  const std::size_t got =
      file.position < bytes.size() ? std::min({n, read_limit_, bytes.size() - file.position}) : 0;
  std::memcpy(buffer, bytes.data() + file.position, got);
  file.position += got;
  return got;
}

std::size_t MemoryFileSystem::write_at(int fd, const void* buffer, std::size_t n,
                                       std::uint64_t offset) {
  Open& file = open_file(fd);
  if (!file.writable) throw OsError{EBADF};
  std::string& bytes = *file.bytes;
  // A gap is filled with zeros: 3 bytes at offset 5 of a 2-byte file make it 8 long. The read
  // position stays put.
  if (bytes.size() < offset + n) bytes.resize(offset + n, '\0');
  std::memcpy(bytes.data() + offset, buffer, n);
  return n;
}

void MemoryFileSystem::sync(int fd) {
  open_file(fd);
}

void MemoryFileSystem::close(int fd) {
  Open& file = open_file(fd);
  file.bytes.reset();
  file.locked = false;
}

bool MemoryFileSystem::is_directory(int fd) {
  open_file(fd);
  return false;
}

bool MemoryFileSystem::directory_exists(const std::string&) {
  return true;
}

void MemoryFileSystem::lock(int fd) {
  Open& file = open_file(fd);
  for (const Open& other : open_) {
    // Two descriptors are on the same file when they share the string. Locking again through the
    // holder succeeds.
    if (&other != &file && other.locked && other.bytes == file.bytes) throw OsError{EWOULDBLOCK};
  }
  file.locked = true;
}

}  // namespace mapdb::testing
