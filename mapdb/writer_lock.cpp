#include "mapdb/writer_lock.h"

#include "services/errors/runtime_error.h"
#include "services/files/file.h"

namespace mapdb {

std::shared_ptr<File> lock_for_writing(FileSystem& file_system, const std::string& index_name) {
  // Opened as the index file itself is, in the first mode the file allows.
  std::shared_ptr<File> lock = File::open_record(file_system, index_name);
  lock->lock();
  return lock;
}

std::shared_ptr<File> lock_if_present(FileSystem& file_system, const std::string& index_name) {
  std::shared_ptr<File> lock;
  try {
    lock = File::open_input(file_system, index_name);
  } catch (const RuntimeError& error) {
    if (error.number() == err::kFileNotFound) return nullptr;
    throw;
  }
  lock->lock();
  return lock;
}

}  // namespace mapdb
