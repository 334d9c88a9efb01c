#pragma once
// The seam for files: every file system call of the programs goes through a FileSystem, so
// tests can put one in place that fails a chosen call with a chosen errno or stores fewer
// bytes than asked.

#include <cstddef>
#include <cstdint>
#include <string>

namespace mapdb {

// A refused system call: the errno it gave. Thrown by FileSystem operations and mapped to a
// run-time error number by the caller, which knows what it was trying to do. A file system on
// a system with error codes of its own (Windows) gives the errno of the same kind.
struct OsError {
  int code;
};

// Kinds of failure that errno has no number for on every system, given as OsError codes by the
// file systems that can tell them: above every errno value.
inline constexpr int kOsDriveNotReady = 0x10001;   // no disk in the drive, or it is not ready
inline constexpr int kOsUnknownMedia = 0x10002;    // a disk the system cannot read the format of
inline constexpr int kOsUnknownUnit = 0x10003;     // a drive or device the system does not know
inline constexpr int kOsDeviceNotReady = 0x10004;  // a device other than a disk not ready
inline constexpr int kOsWriteFault = 0x10005;      // the device failed to write
inline constexpr int kOsOtherFailure = 0x10006;    // any other failure the system reported

enum class OpenMode {
  ReadOnly,
  WriteOnly,
  ReadWrite,  // existing file, not truncated
  CreateNew,  // create an empty file (not opened for use)
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Returns a descriptor. CreateNew creates the file and returns a descriptor to close.
  virtual int open(const std::string& name, OpenMode mode) = 0;
  // Reads up to n bytes; 0 at the end of the file.
  virtual std::size_t read(int fd, void* buffer, std::size_t n) = 0;
  // One positioned write; returns how many bytes were stored (may be fewer than n).
  virtual std::size_t write_at(int fd, const void* buffer, std::size_t n, std::uint64_t offset) = 0;
  // Flushes the file's data to stable storage.
  virtual void sync(int fd) = 0;
  virtual void close(int fd) = 0;
  // Whether the descriptor names a directory.
  virtual bool is_directory(int fd) = 0;
  // Whether a directory of that name exists ("" is the current directory).
  virtual bool directory_exists(const std::string& name) = 0;
  // Takes an exclusive advisory lock on the open file without waiting, held until the
  // descriptor is closed (or the process ends); EWOULDBLOCK when another open of the file
  // holds it. A file system whose files no other process can reach has nothing to lock.
  virtual void lock(int fd) { static_cast<void>(fd); }
  // Whether two descriptors are opens of one file: a name opened twice may name another file
  // the second time when someone replaced it in between. Where no one else can reach the
  // files, a name stays the file it was.
  virtual bool same_file(int a, int b) {
    static_cast<void>(a);
    static_cast<void>(b);
    return true;
  }

  // Whole files by name, for a copy written beside its place and then put there (the
  // default: a file system that cannot, ENOSYS). Puts `from` in the place of `to`, replacing
  // a file there, in one step.
  virtual void rename_replacing(const std::string& from, const std::string& to);
  // Puts `from` at `to` only where no file has that name (EEXIST when one has it).
  virtual void rename_new(const std::string& from, const std::string& to);
  // Removes a file; a missing one is no failure.
  virtual void remove_file(const std::string& name);
};

// The real file system of the system the program runs on: POSIX calls, retried on EINTR, or
// the Win32 file functions on Windows.
FileSystem& system_file_system();
// The name most callers know it by.
inline FileSystem& posix_file_system() {
  return system_file_system();
}

// Closes a descriptor and ignores a failure: on the way to another error, or where nothing
// was written that a failed close could lose.
void close_quietly(FileSystem& file_system, int fd) noexcept;

}  // namespace mapdb
