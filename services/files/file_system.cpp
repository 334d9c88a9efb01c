/*
 * Gives the optional whole-file operations a default that refuses, and offers a close for paths
 * where a failure no longer matters.
 */
#include "services/files/file_system.h"

#include <cerrno>

namespace mapdb {

void FileSystem::rename_replacing(const std::string&, const std::string&) {
  throw OsError{ENOSYS};
}

void FileSystem::rename_new(const std::string&, const std::string&) {
  throw OsError{ENOSYS};
}

void FileSystem::remove_file(const std::string&) {
  throw OsError{ENOSYS};
}

// Only OsError is dropped; any other exception would end the program at noexcept.
void close_quietly(FileSystem& file_system, int fd) noexcept {
  try {
    file_system.close(fd);
  } catch (const OsError&) {
  }
}

}  // namespace mapdb
