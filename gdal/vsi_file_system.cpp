#include "gdal/vsi_file_system.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "cpl_port.h"
#include "cpl_vsi.h"

namespace mapdb::gdal {
namespace {

// A plain file's writes are buffered, and a buffer whose write fails later is dropped where
// GDAL does not look (a truncation, a seek that moves nothing): each write is passed on to the
// system at once, so that its failure is seen by the call that made it.
void pass_on(VSILFILE* file) {
  errno = 0;
  if (VSIFFlushL(file) != 0) throw OsError{errno != 0 ? errno : EIO};
}

// GDAL's virtual files have names that start with /vsi; all others are the system's.
bool is_virtual(const std::string& name) {
  return name.rfind("/vsi", 0) == 0;
}

// The errno GDAL left for a failed call, or a general I/O error when it left none.
int last_errno(int fallback = EIO) {
  return errno != 0 ? errno : fallback;
}

class VsiFileSystem final : public FileSystem {
 public:
  int open(const std::string& name, OpenMode mode) override {
    if (name.find('\0') != std::string::npos) throw OsError{EINVAL};
    errno = 0;
    if (mode == OpenMode::CreateNew) return create_new(name);
    // GDAL opens no file for writing only: read and write it is, as the builders' records
    // are written at their places.
    const char* access = mode == OpenMode::ReadOnly ? "rb" : "r+b";
    VSILFILE* file = VSIFOpenExL(name.c_str(), access, FALSE);
    if (file == nullptr) {
      // A file that exists is never reported missing, whatever errno GDAL left.
      const int code = last_errno(EACCES);
      VSIStatBufL stat;
      if (VSIStatL(name.c_str(), &stat) != 0) throw OsError{ENOENT};
      throw OsError{code == ENOENT ? EIO : code};
    }
    return remember(file, name);
  }

  std::size_t read(int fd, void* buffer, std::size_t n) override {
    VSILFILE* file = handle(fd);
    const std::size_t got = VSIFReadL(buffer, 1, n, file);
    // A short read is the end of the file, or a failure short of it. Not every virtual file
    // sets its end flag (a zip member does not), so where the reading stopped tells.
    if (got < n && !VSIFEofL(file)) {
      VSIStatBufL stat;
      const std::string name = name_of(fd);
      if (VSIStatL(name.c_str(), &stat) != 0 ||
          VSIFTellL(file) < static_cast<vsi_l_offset>(stat.st_size)) {
        throw OsError{EIO};
      }
    }
    return got;
  }

  std::size_t write_at(int fd, const void* buffer, std::size_t n, std::uint64_t offset) override {
    VSILFILE* file = handle(fd);
    errno = 0;
    if (VSIFSeekL(file, offset, SEEK_SET) != 0) throw OsError{last_errno()};
    const std::size_t stored = VSIFWriteL(buffer, 1, n, file);
    // A short count is a failure, never a part stored: a buffered file may have dropped bytes
    // it had taken from earlier writes, and a second try would hide that.
    if (stored != n) throw OsError{last_errno()};
    pass_on(file);
    return stored;
  }

  void sync(int fd) override {
    VSILFILE* file = handle(fd);
    errno = 0;
    if (VSIFFlushL(file) != 0) throw OsError{last_errno()};
    // GDAL flushes to the system only; the data of a plain file goes to the disk here, as the
    // builders' does.
    if (!is_virtual(name_of(fd))) {
      const auto native = reinterpret_cast<std::intptr_t>(VSIFGetNativeFileDescriptorL(file));
      if (native > 0 && ::fdatasync(static_cast<int>(native)) != 0 && errno != EINVAL &&
          errno != EROFS) {
        throw OsError{errno};
      }
    }
  }

  void close(int fd) override {
    VSILFILE* file = nullptr;
    int lock_fd = -1;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto found = files_.find(fd);
      if (found == files_.end()) throw OsError{EBADF};
      file = found->second.file;
      lock_fd = found->second.lock_fd;
      files_.erase(found);
    }
    if (lock_fd >= 0) {
      try {
        posix_file_system().close(lock_fd);
      } catch (const OsError&) {
        // The lock goes with the descriptor whether or not its close reports a fault.
      }
    }
    errno = 0;
    if (VSIFCloseL(file) != 0) throw OsError{last_errno()};
  }

  // GDAL's handles have no lock of their own. A file of the system is locked through a
  // descriptor of the system's, held as long as the handle, so that a builder writing the same
  // data base sees the lock; a virtual file no other process can reach has nothing to lock.
  void lock(int fd) override {
    const std::string name = name_of(fd);
    if (is_virtual(name)) return;
    FileSystem& system = posix_file_system();
    const int lock_fd = system.open(name, OpenMode::ReadOnly);
    try {
      system.lock(lock_fd);
    } catch (...) {
      system.close(lock_fd);
      throw;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    files_.at(fd).lock_fd = lock_fd;
  }

  bool is_directory(int fd) override {
    VSIStatBufL stat;
    return VSIStatL(name_of(fd).c_str(), &stat) == 0 && VSI_ISDIR(stat.st_mode);
  }

  bool directory_exists(const std::string& name) override {
    if (name.find('\0') != std::string::npos) return false;
    VSIStatBufL stat;
    return VSIStatL(name.empty() ? "." : name.c_str(), &stat) == 0 && VSI_ISDIR(stat.st_mode);
  }

 private:
  struct OpenFile {
    VSILFILE* file;
    std::string name;
    int lock_fd = -1;  // the system's descriptor holding the file's lock, if any
  };

  // A new empty file, never one that exists. A file of the system is made by the system's
  // exclusive creation, which also never follows a symbolic link; GDAL has none for its own.
  int create_new(const std::string& name) {
    if (!is_virtual(name)) {
      FileSystem& system = posix_file_system();
      system.close(system.open(name, OpenMode::CreateNew));
    } else {
      VSIStatBufL stat;
      if (VSIStatL(name.c_str(), &stat) == 0) throw OsError{EEXIST};
    }
    errno = 0;
    VSILFILE* file = VSIFOpenExL(name.c_str(), is_virtual(name) ? "w+b" : "r+b", FALSE);
    if (file == nullptr) {
      // The file was found missing (or made) just above: a failure here is no name taken.
      const int code = last_errno(EACCES);
      throw OsError{code == EEXIST ? EIO : code};
    }
    return remember(file, name);
  }

  int remember(VSILFILE* file, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int fd = next_++;
    files_.emplace(fd, OpenFile{file, name, -1});
    return fd;
  }

  VSILFILE* handle(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = files_.find(fd);
    if (found == files_.end()) throw OsError{EBADF};
    return found->second.file;
  }

  std::string name_of(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = files_.find(fd);
    if (found == files_.end()) throw OsError{EBADF};
    return found->second.name;
  }

  std::mutex mutex_;
  std::map<int, OpenFile> files_;
  int next_ = 3;
};

}  // namespace

FileSystem& vsi_file_system() {
  static VsiFileSystem file_system;
  return file_system;
}

bool file_exists(const std::string& name) {
  VSIStatBufL stat;
  return VSIStatExL(name.c_str(), &stat, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) == 0 &&
         VSI_ISREG(stat.st_mode);
}

std::uint64_t file_length(const std::string& name) {
  VSIStatBufL stat;
  if (VSIStatL(name.c_str(), &stat) != 0) return 0;
  return static_cast<std::uint64_t>(stat.st_size);
}

std::optional<std::string> read_small_file(const std::string& name, std::size_t limit) {
  VSILFILE* file = VSIFOpenL(name.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string text(limit + 1, '\0');
  const std::size_t got = VSIFReadL(text.data(), 1, text.size(), file);
  VSIFCloseL(file);
  if (got > limit) return std::nullopt;
  text.resize(got);
  return text;
}

std::optional<std::string> read_file_start(const std::string& name, std::size_t n) {
  VSILFILE* file = VSIFOpenL(name.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes(n, '\0');
  bytes.resize(VSIFReadL(bytes.data(), 1, n, file));
  VSIFCloseL(file);
  return bytes;
}

bool write_small_file(const std::string& name, const std::string& text) {
  try {
    CheckedFile file(name, "wb");
    file.write_at(0, text.data(), text.size());
    file.sync();
    file.close();
  } catch (const OsError&) {
    VSIUnlink(name.c_str());
    return false;
  }
  return true;
}

CheckedFile::CheckedFile(const std::string& name, const char* access) : name_(name) {
  errno = 0;
  file_ = VSIFOpenExL(name.c_str(), access, FALSE);
  if (file_ == nullptr) throw OsError{last_errno(ENOENT)};
}

CheckedFile::~CheckedFile() {
  if (file_ != nullptr) VSIFCloseL(file_);
}

void CheckedFile::write_at(std::uint64_t offset, const void* bytes, std::size_t n) {
  errno = 0;
  if (VSIFSeekL(file_, offset, SEEK_SET) != 0) throw OsError{last_errno()};
  if (n > 0 && VSIFWriteL(bytes, 1, n, file_) != n) throw OsError{last_errno()};
  pass_on(file_);
}

std::size_t CheckedFile::read_at(std::uint64_t offset, void* bytes, std::size_t n) {
  errno = 0;
  if (VSIFSeekL(file_, offset, SEEK_SET) != 0) throw OsError{last_errno()};
  return VSIFReadL(bytes, 1, n, file_);
}

void CheckedFile::truncate(std::uint64_t length) {
  errno = 0;
  if (VSIFTruncateL(file_, length) != 0) throw OsError{last_errno()};
}

void CheckedFile::sync() {
  errno = 0;
  if (VSIFFlushL(file_) != 0) throw OsError{last_errno()};
  if (!is_virtual(name_)) {
    const auto native = reinterpret_cast<std::intptr_t>(VSIFGetNativeFileDescriptorL(file_));
    if (native > 0 && ::fdatasync(static_cast<int>(native)) != 0 && errno != EINVAL &&
        errno != EROFS) {
      throw OsError{errno};
    }
  }
}

void CheckedFile::close() {
  VSILFILE* file = std::exchange(file_, nullptr);
  errno = 0;
  if (file != nullptr && VSIFCloseL(file) != 0) throw OsError{last_errno()};
}

void copy_to_new_file(const std::string& from, const std::string& to) {
  CheckedFile source(from, "rb");
  CheckedFile target(to, "wb");
  std::vector<char> block(1 << 20);
  std::uint64_t at = 0;
  for (;;) {
    const std::size_t got = source.read_at(at, block.data(), block.size());
    if (got == 0) break;
    target.write_at(at, block.data(), got);
    at += got;
    if (got < block.size()) break;
  }
  if (at != file_length(from)) throw OsError{EIO};
  target.sync();
  target.close();
  source.close();
}

void copy_in_place(const std::string& from, const std::string& to, std::size_t header) {
  CheckedFile source(from, "rb");
  CheckedFile target(to, "r+b");
  const std::uint64_t length = file_length(from);
  std::vector<char> block(1 << 20);
  std::uint64_t at = std::min<std::uint64_t>(header, length);
  while (at < length) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), length - at));
    if (source.read_at(at, block.data(), want) != want) throw OsError{EIO};
    target.write_at(at, block.data(), want);
    at += want;
  }
  target.truncate(length);
  target.sync();
  // The start last: until it is written, the file keeps the start it had.
  const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(header, length));
  if (source.read_at(0, block.data(), start) != start) throw OsError{EIO};
  target.write_at(0, block.data(), start);
  target.sync();
  target.close();
  source.close();
}

void overwrite_start(const std::string& name, const std::string& bytes) {
  CheckedFile file(name, "r+b");
  file.write_at(0, bytes.data(), bytes.size());
  file.sync();
  file.close();
}

void make_folders(const std::string& folder) noexcept {
  if (folder.empty()) return;
  VSIStatBufL stat;
  if (VSIStatL(folder.c_str(), &stat) == 0) return;
  VSIMkdirRecursive(folder.c_str(), 0777);
}

int rename_file(const std::string& from, const std::string& to) {
  errno = 0;
  if (VSIRename(from.c_str(), to.c_str()) == 0) return 0;
  return last_errno();
}

void remove_file(const std::string& name) noexcept {
  VSIUnlink(name.c_str());
}

void keep_modes(const std::string& from, const std::string& to) noexcept {
  if (is_virtual(from) || is_virtual(to)) return;
  struct stat info {};
  if (::stat(from.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    ::chmod(to.c_str(), info.st_mode & 07777);
  }
}

}  // namespace mapdb::gdal
