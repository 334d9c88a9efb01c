/*
 * Wraps the throwing close so that OsError is dropped.
 */
#include "services/files/file_system.h"

namespace mapdb {

void close_quietly(FileSystem& file_system, int fd) noexcept {
  // Any other exception meets noexcept and terminates.
  try {
    file_system.close(fd);
  } catch (const OsError&) {
  }
}

}  // namespace mapdb
