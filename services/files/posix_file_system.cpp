// The only place in the programs that calls the system's file operations.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "services/errors/stop_signals.h"
#include "services/files/file_system.h"

namespace mapdb {
namespace {

[[noreturn]] void throw_errno() {
  throw OsError{errno};
}

int open_flags(OpenMode mode) noexcept {
  switch (mode) {
    case OpenMode::ReadOnly:
      return O_RDONLY;
    case OpenMode::WriteOnly:
      return O_WRONLY;
    case OpenMode::ReadWrite:
      return O_RDWR;
    case OpenMode::CreateNew:
      // Never truncates, and never creates through a symbolic link.
      return O_WRONLY | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

class PosixFileSystem final : public FileSystem {
 public:
  int open(const std::string& name, OpenMode mode) override {
    // The system would take a name with a NUL byte as the shorter name before it.
    if (name.find('\0') != std::string::npos) throw OsError{EINVAL};
    for (;;) {
      check_stop();  // opening a FIFO waits for its writer
      const int fd = ::open(name.c_str(), open_flags(mode) | O_CLOEXEC, 0666);
      if (fd >= 0) return fd;
      if (errno != EINTR) throw_errno();
    }
  }

  std::size_t read(int fd, void* buffer, std::size_t n) override {
    for (;;) {
      // A stop signal ends a wait that may never end (a FIFO, a device).
      check_stop();
      const ssize_t got = ::read(fd, buffer, n);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw_errno();
    }
  }

  std::size_t write_at(int fd, const void* buffer, std::size_t n, std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      throw OsError{EFBIG};
    }
    for (;;) {
      const ssize_t stored = ::pwrite(fd, buffer, n, static_cast<off_t>(offset));
      if (stored >= 0) return static_cast<std::size_t>(stored);
      if (errno != EINTR) throw_errno();
    }
  }

  void sync(int fd) override {
    for (;;) {
      if (::fdatasync(fd) == 0) return;
      // A device or pipe that cannot be synchronized has nothing to flush.
      if (errno == EINVAL || errno == EROFS) return;
      if (errno != EINTR) throw_errno();
    }
  }

  void close(int fd) override {
    // Not retried: after an interrupted close the descriptor is gone already, and the data
    // was flushed by sync before.
    if (::close(fd) != 0 && errno != EINTR) throw_errno();
  }

  void lock(int fd) override {
    // flock, not fcntl: its lock belongs to this open of the file, so opening and closing
    // the same file elsewhere in the program (the existence probe) leaves it in place.
    for (;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
      if (errno != EINTR) throw_errno();
    }
  }

  bool same_file(int a, int b) override {
    struct stat first {};
    struct stat second {};
    if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0) throw_errno();
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }

  void rename_replacing(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) throw_errno();
  }

  void rename_new(const std::string& from, const std::string& to) override {
    // A link fails where `to` has come to exist meanwhile: it is never replaced unasked.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return;
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST || ::lstat(to.c_str(), &info) == 0 || errno != ENOENT) {
      throw OsError{error};
    }
    // A file system without hard links: the name was free a moment ago.
    rename_replacing(from, to);
  }

  void remove_file(const std::string& name) override {
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) throw_errno();
  }

  bool is_directory(int fd) override {
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw_errno();
    return S_ISDIR(info.st_mode);
  }

  bool directory_exists(const std::string& name) override {
    if (name.find('\0') != std::string::npos) return false;
    struct stat info {};
    const char* path = name.empty() ? "." : name.c_str();
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
  }
};

}  // namespace

FileSystem& system_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

}  // namespace mapdb
