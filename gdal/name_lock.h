#pragma once
// One writer per data base name. A writer through GDAL takes the lock the builders take, on
// the index file NAME.NDX itself (made empty when the name is new), before the first byte of
// its own is written, and holds it until its files are in place or removed. The index file
// is never replaced while the lock is held: the new index is written into it in place, so
// that every writer that opens the name meets the one locked file. Virtual files, which no
// other process reaches, have nothing to lock.

#include <cstdint>
#include <memory>
#include <string>

#include "gdal/database_paths.h"

namespace mapdb {
class File;
}

namespace mapdb::gdal {

class NameLock {
 public:
  // Locks the name: a message (for the GDAL error) when another writer holds it or the index
  // file cannot be opened or made.
  static std::unique_ptr<NameLock> take(const DatabasePaths& paths, std::string& message);
  ~NameLock();

  // The length of the index file when the lock was taken: 0 for a new name.
  std::uint64_t index_length() const noexcept { return index_length_; }

  // Whether a data base (or a file that is none) stood under the name when the lock was
  // taken, not only what a writer stopped early leaves.
  bool database_stood() const noexcept { return database_stood_; }

  // Gives the lock up; an index file made here and still empty is removed first.
  void release() noexcept;

 private:
  NameLock() = default;
  DatabasePaths paths_;
  std::shared_ptr<File> lock_;
  bool made_index_ = false;
  bool held_ = false;
  std::uint64_t index_length_ = 0;
  bool database_stood_ = false;
};

// Removes the files an earlier run on this name that was killed may have left: NAME.NDX.partN,
// NAME.LSF.partN, NAME.prj.partN and the same with .old. Only under the name's lock.
void remove_left_over_parts(const DatabasePaths& paths) noexcept;

}  // namespace mapdb::gdal
