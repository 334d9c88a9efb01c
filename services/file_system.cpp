/*
 * Opens a file for input so that the caller gets either a descriptor that is not a directory or a
 * run-time error.
 */
#include "services/file_system.h"

#include "services/runtime_error.h"
#include "services/system_errors.h"

namespace mapdb {

void close_quietly(FileSystem& file_system, int fd) noexcept {
  try {
    file_system.close(fd);
  } catch (const OsError&) {
  }
}

int open_for_input(FileSystem& file_system, const std::string& name) {
  int fd = -1;
  bool directory = false;
  try {
    fd = file_system.open(name, OpenMode::ReadOnly);
    directory = file_system.is_directory(fd);
  } catch (const OsError& e) {
    // fd is still -1 when open itself threw; otherwise is_directory failed and the descriptor must
    // be released.
    if (fd >= 0) close_quietly(file_system, fd);
    raise_runtime_error(error_number_for(FileOperation::OpenInput, e.code, name, file_system));
  }
  if (directory) {
    close_quietly(file_system, fd);
    raise_runtime_error(err::kPathFileAccessError);
  }
  return fd;
}

}  // namespace mapdb
