// The only place in the Windows programs that calls the system's file functions. Names come as
// UTF-8 (or, when they are no valid UTF-8, in the system's ANSI code page, as a command line
// gives them) and are opened by their UTF-16 form; files are shared for reading, writing and
// deleting as on other systems, and the one-writer lock is a byte range far past any record.

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "services/errors/stop_signals.h"
#include "services/files/file_system.h"
#include "services/files/win32_errors.h"
#include "services/files/win32_names.h"

namespace mapdb {
namespace {

// Record offsets stay within 32 bits; the lock lies far beyond them, so it never stands in the
// way of a read or a write (Windows' byte-range locks are binding, not advisory).
constexpr DWORD kLockOffsetHigh = 0x40000000;

// No file system of Windows takes a name of more than 255 UTF-16 units between two slashes;
// told here, since not every implementation of the calls says so.
bool has_overlong_part(const std::wstring& name) {
  constexpr std::size_t kLongestPart = 255;
  std::size_t part = 0;
  for (wchar_t ch : name) {
    part = ch == L'/' || ch == L'\\' ? 0 : part + 1;
    if (part > kLongestPart) return true;
  }
  return false;
}

// Whether the call failed because the handler of a break or stop cancelled it (so that a
// blocking call returns and the note is seen): a write or flush is made again, as POSIX calls
// are after EINTR, and the stop is seen at the next look.
bool cancelled() {
  return GetLastError() == ERROR_OPERATION_ABORTED;
}

[[noreturn]] void throw_last_error() {
  throw OsError{os_error_from_win32(GetLastError())};
}

class Win32FileSystem final : public FileSystem {
 public:
  int open(const std::string& name, OpenMode mode) override {
    if (name.find('\0') != std::string::npos) throw OsError{EINVAL};
    const std::wstring wide = wide_file_name(name);
    if (wide.empty()) throw OsError{name.empty() ? ENOENT : EINVAL};
    if (has_overlong_part(wide)) throw OsError{ENAMETOOLONG};
    check_stop();
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
      case OpenMode::ReadOnly:
        break;
      case OpenMode::WriteOnly:
        access = GENERIC_WRITE;
        break;
      case OpenMode::ReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
      case OpenMode::CreateNew:
        // Never truncates a file that is there.
        access = GENERIC_WRITE;
        disposition = CREATE_NEW;
        break;
    }
    // Backup semantics open a folder too, so that the caller can tell it is one.
    for (;;) {
      const HANDLE handle = CreateFileW(
          wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
          disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (handle != INVALID_HANDLE_VALUE) return keep(handle);
      if (!cancelled()) throw_last_error();
      check_stop();  // an open that waits (for a pipe's writer) ends with the run
    }
  }

  std::size_t read(int fd, void* buffer, std::size_t n) override {
    check_stop();
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (ReadFile(handle(fd), buffer, ask, &got, nullptr)) return got;
    const DWORD error = GetLastError();
    // The writer of a pipe has closed it: its end.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    // A stop that cancelled the wait ends the run.
    if (error == ERROR_OPERATION_ABORTED) check_stop();
    throw OsError{os_error_from_win32(error)};
  }

  std::size_t write_at(int fd, const void* buffer, std::size_t n, std::uint64_t offset) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw OsError{EFBIG};
    }
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    for (;;) {
      DWORD stored = 0;
      if (WriteFile(handle(fd), buffer, ask, &stored, &place)) return stored;
      if (!cancelled()) throw_last_error();
    }
  }

  void sync(int fd) override {
    while (!FlushFileBuffers(handle(fd))) {
      if (cancelled()) continue;
      const DWORD error = GetLastError();
      // A console or pipe has nothing to flush to a disk.
      if (error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION) return;
      throw OsError{os_error_from_win32(error)};
    }
  }

  void close(int fd) override {
    const HANDLE handle = release(fd);
    if (!CloseHandle(handle)) throw_last_error();
  }

  void lock(int fd) override {
    OVERLAPPED place{};
    place.OffsetHigh = kLockOffsetHigh;
    // Held until the handle is closed, or the process ends.
    if (!LockFileEx(handle(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &place)) {
      throw_last_error();
    }
  }

  bool same_file(int a, int b) override {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    if (!GetFileInformationByHandle(handle(a), &first) ||
        !GetFileInformationByHandle(handle(b), &second)) {
      throw_last_error();
    }
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
  }

  void rename_replacing(const std::string& from, const std::string& to) override {
    move(from, to, MOVEFILE_REPLACE_EXISTING);
  }

  // Without MOVEFILE_REPLACE_EXISTING the move fails where `to` exists: never replaced unasked.
  void rename_new(const std::string& from, const std::string& to) override { move(from, to, 0); }

  void remove_file(const std::string& name) override {
    const std::wstring wide = wide_file_name(name);
    if (DeleteFileW(wide.c_str())) return;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) throw OsError{os_error_from_win32(error)};
  }

  bool is_directory(int fd) override {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle(fd), &info)) {
      // A pipe or a device is no folder.
      if (GetFileType(handle(fd)) != FILE_TYPE_DISK) return false;
      throw_last_error();
    }
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  bool directory_exists(const std::string& name) override {
    if (name.find('\0') != std::string::npos) return false;
    const std::wstring wide = wide_file_name(name.empty() ? "." : name);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

 private:
  // Moved on the same volume only, and on disk before the call returns.
  static void move(const std::string& from, const std::string& to, DWORD flags) {
    const std::wstring wide_from = wide_file_name(from);
    const std::wstring wide_to = wide_file_name(to);
    if (!MoveFileExW(wide_from.c_str(), wide_to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
      throw_last_error();
    }
  }

  // The handles by descriptor number: the seam speaks of small integers, as POSIX does.
  int keep(HANDLE handle) {
    const std::lock_guard<std::mutex> hold(mutex_);
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      if (handles_[i] == INVALID_HANDLE_VALUE) {
        handles_[i] = handle;
        return static_cast<int>(i) + kFirstDescriptor;
      }
    }
    handles_.push_back(handle);
    return static_cast<int>(handles_.size()) - 1 + kFirstDescriptor;
  }

  HANDLE handle(int fd) {
    const std::lock_guard<std::mutex> hold(mutex_);
    const auto index = static_cast<std::size_t>(fd - kFirstDescriptor);
    if (fd < kFirstDescriptor || index >= handles_.size()) throw OsError{EBADF};
    if (handles_[index] == INVALID_HANDLE_VALUE) throw OsError{EBADF};
    return handles_[index];
  }

  HANDLE release(int fd) {
    const HANDLE handle = this->handle(fd);
    const std::lock_guard<std::mutex> hold(mutex_);
    handles_[static_cast<std::size_t>(fd - kFirstDescriptor)] = INVALID_HANDLE_VALUE;
    return handle;
  }

  // Past the three standard streams, as descriptors are elsewhere.
  static constexpr int kFirstDescriptor = 3;
  std::mutex mutex_;
  std::vector<HANDLE> handles_;
};

}  // namespace

FileSystem& system_file_system() {
  static Win32FileSystem file_system;
  return file_system;
}

}  // namespace mapdb
