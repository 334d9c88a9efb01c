/*
 * Holds the name of a data base for one writer and clears away what earlier writers left beside
 * it. take opens or makes the index file, locks it, and notes what stood there; release, which the
 * destructor runs too, deletes an index that take made and that is still empty, then lets the lock
 * go. Names under /vsi get the index file but no lock. remove_left_over_parts works from the
 * folder listing alone and takes no lock itself.
 */
#include "gdal/name_lock.h"

#include <cctype>

#include "cpl_conv.h"
#include "cpl_string.h"
#include "gdal/reference_file.h"
#include "gdal/vsi_file_system.h"
#include "mapdb/writer_lock.h"
#include "services/errors/runtime_error.h"
#include "services/files/file.h"
#include "services/files/file_system.h"

namespace mapdb::gdal {
namespace {

bool is_virtual(const std::string& name) {
  return name.rfind("/vsi", 0) == 0;
}

// Whether `entry` is `base` followed by .part<digits>, and then .old or nothing.
bool is_part_of(const std::string& entry, const std::string& base) {
  const std::string start = base + ".part";
  if (entry.size() <= start.size() || entry.compare(0, start.size(), start) != 0) return false;
  std::size_t i = start.size();
  const std::size_t digits_from = i;
  while (i < entry.size() && std::isdigit(static_cast<unsigned char>(entry[i]))) ++i;
  if (i == digits_from) return false;
  // MAP.NDX.part12 and MAP.NDX.part12.old match; MAP.NDX.part fails for want of digits and
  // MAP.NDX.part12b because of the b left over, so a file with a merely similar name is not
  // deleted.
  return i == entry.size() || entry.compare(i, std::string::npos, ".old") == 0;
}

}  // namespace

std::unique_ptr<NameLock> NameLock::take(const DatabasePaths& paths, std::string& message) {
  std::unique_ptr<NameLock> lock(new NameLock());
  lock->paths_ = paths;
  // Asked before locking, which makes a missing file: afterwards the index would seem to have
  // existed, and release would leave an empty one behind.
  const bool existed = file_exists(paths.index);
  try {
    if (is_virtual(paths.index)) {
      if (!existed && !write_small_file(paths.index, "")) {
        message = "cannot create " + paths.index;
        return nullptr;
      }
    } else {
      // The builders' own lock: the index file opened (made when missing) and locked; 70
      // when another writer holds it.
      lock->lock_ = lock_for_writing(posix_file_system(), paths.index);
    }
  } catch (const RuntimeError& error) {
    message =
        error.number() == err::kPermissionDenied
            ? "another writer is writing this data base (" + error.text() + "); nothing is written"
            : "cannot open " + paths.index + " to lock it: " + error.text();
    return nullptr;
  }
  // The early returns above leave this false, so destroying the failed lock touches no file.
  lock->held_ = true;
  lock->made_index_ = !existed;
  lock->index_length_ = file_length(paths.index);
  lock->database_stood_ = !index_left_unfinished(paths.index);
  return lock;
}

NameLock::~NameLock() {
  release();
}

void NameLock::release() noexcept {
  if (!held_) return;
  held_ = false;
  // Removed while the lock is still held: no other writer is between its open and its lock.
  if (made_index_ && file_exists(paths_.index) && file_length(paths_.index) == 0) {
    remove_file(paths_.index);
  }
  lock_.reset();
}

void remove_left_over_parts(const DatabasePaths& paths) noexcept {
  const std::string folder = CPLGetPath(paths.index.c_str());
  // Bare names, as the folder listing gives them. They are copied into strings at once, since for
  // the two reference names CPLGetFilename points into a temporary.
  const std::string bases[] = {CPLGetFilename(paths.index.c_str()),
                               CPLGetFilename(paths.coordinates.c_str()),
                               CPLGetFilename(reference_path(paths).c_str()),
                               CPLGetFilename(reference_path_in_capitals(paths).c_str())};
  char** entries = VSIReadDir(folder.empty() ? "." : folder.c_str());
  for (int i = 0; entries != nullptr && entries[i] != nullptr; ++i) {
    const std::string entry = entries[i];
    for (const std::string& base : bases) {
      if (is_part_of(entry, base)) {
        remove_file(folder.empty()
                        ? entry
                        : std::string(CPLFormFilename(folder.c_str(), entry.c_str(), nullptr)));
        break;
      }
    }
  }
  CSLDestroy(entries);
}

}  // namespace mapdb::gdal
