#include "services/files/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "services/errors/runtime_error.h"
#include "services/files/file_errors.h"
#include "services/files/file_system.h"

namespace mapdb {
namespace {

[[noreturn]] void raise_for(FileOperation operation, int os_error, const std::string& name,
                            FileSystem& file_system) {
  raise_runtime_error(error_number_for(operation, os_error, name, file_system));
}

// Opens an existing file for reading and writing, or, when access is refused, write-only,
// then read-only. Throws the OsError of the read-write attempt when every mode is refused,
// and the first other refusal at once.
int open_existing(FileSystem& file_system, const std::string& name) {
  int first_refusal = 0;
  for (OpenMode mode : {OpenMode::ReadWrite, OpenMode::WriteOnly, OpenMode::ReadOnly}) {
    try {
      return file_system.open(name, mode);
    } catch (const OsError& error) {
      if (!is_access_refused(error.code)) throw;
      if (first_refusal == 0) first_refusal = error.code;
    }
  }
  throw OsError{first_refusal};
}

// A descriptor of the named file, created empty when it is missing.
int open_or_create(FileSystem& file_system, const std::string& name) {
  try {
    return open_existing(file_system, name);
  } catch (const OsError& error) {
    if (error.code != ENOENT) raise_for(FileOperation::OpenRecord, error.code, name, file_system);
  }
  try {
    const int fd = file_system.open(name, OpenMode::CreateNew);
    try {
      file_system.close(fd);
    } catch (const OsError& error) {
      raise_for(FileOperation::Close, error.code, name, file_system);
    }
  } catch (const OsError& error) {
    // Made by someone else in the meantime: open it as it is.
    if (error.code != EEXIST) raise_for(FileOperation::CreateRecord, error.code, name, file_system);
  }
  try {
    return open_existing(file_system, name);
  } catch (const OsError& error) {
    raise_for(FileOperation::OpenRecord, error.code, name, file_system);
  }
}

// The file on the descriptor, refused (75) when it is a directory.
std::unique_ptr<File> checked_file(FileSystem& file_system, int fd, const std::string& name,
                                   FileOperation operation) {
  bool directory = false;
  try {
    directory = file_system.is_directory(fd);
  } catch (const OsError& error) {
    close_quietly(file_system, fd);
    raise_for(operation, error.code, name, file_system);
  }
  if (directory) {
    close_quietly(file_system, fd);
    raise_runtime_error(err::kPathFileAccessError);
  }
  try {
    return std::make_unique<File>(file_system, fd, name);
  } catch (...) {
    close_quietly(file_system, fd);
    throw;
  }
}

}  // namespace

File::File(FileSystem& file_system, int fd, std::string name)
    : file_system_(file_system), fd_(fd), name_(std::move(name)) {}

File::~File() {
  close_quietly();
}

std::unique_ptr<File> File::open_input(FileSystem& file_system, const std::string& name) {
  int fd = -1;
  try {
    fd = file_system.open(name, OpenMode::ReadOnly);
  } catch (const OsError& error) {
    raise_for(FileOperation::OpenInput, error.code, name, file_system);
  }
  return checked_file(file_system, fd, name, FileOperation::OpenInput);
}

std::unique_ptr<File> File::open_record(FileSystem& file_system, const std::string& name) {
  // A directory opens read-only; it is no record file.
  auto file =
      checked_file(file_system, open_or_create(file_system, name), name, FileOperation::OpenRecord);
  file->written_ = true;
  return file;
}

std::size_t File::read(void* buffer, std::size_t n) {
  if (fd_ < 0) raise_runtime_error(err::kBadFileNameOrNumber);
  try {
    return file_system_.read(fd_, buffer, n);
  } catch (const OsError& error) {
    raise_for(FileOperation::Read, error.code, name_, file_system_);
  }
}

void File::set_write_behind(std::size_t bytes) {
  pending_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
  capacity_ = bytes;
  pending_size_ = 0;
}

void File::write_at(const void* bytes, std::size_t n, std::uint64_t offset) {
  if (fd_ < 0) raise_runtime_error(err::kBadFileNameOrNumber);
  const auto* data = static_cast<const std::uint8_t*>(bytes);
  if (pending_size_ != 0) {
    const std::uint64_t end = pending_offset_ + pending_size_;
    if (offset >= pending_offset_ && offset + n <= end) {
      // Inside the gathered range: it replaces those bytes, as a later write would.
      std::memcpy(pending_.get() + (offset - pending_offset_), data, n);
      return;
    }
    if (offset == end && has_room(n)) {
      std::memcpy(pending_.get() + pending_size_, data, n);
      pending_size_ += n;
      return;
    }
    flush();
  }
  if (n == 0 || n > capacity_) {
    store(data, n, offset);
    return;
  }
  pending_offset_ = offset;
  std::memcpy(pending_.get(), data, n);
  pending_size_ = n;
}

void File::flush(std::uint64_t before) {
  if (pending_size_ == 0) return;
  std::size_t n = pending_size_;
  if (before <= pending_offset_) {
    n = 0;
  } else if (before - pending_offset_ < n) {
    n = static_cast<std::size_t>(before - pending_offset_);
  }
  // What was not stored is not tried again, also when the write fails.
  pending_size_ = 0;
  if (n > 0) store(pending_.get(), n, pending_offset_);
}

void File::store(const std::uint8_t* bytes, std::size_t n, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    std::size_t stored = 0;
    try {
      stored = file_system_.write_at(fd_, bytes + done, n - done, offset + done);
    } catch (const OsError& error) {
      raise_for_write(error.code, offset + done);
    }
    // A write that stores nothing makes no progress: the disk is full.
    if (stored == 0) raise_for_write(ENOSPC, offset + done);
    done += stored;
  }
}

void File::raise_for_write(int os_error, std::uint64_t unstored) {
  first_unstored_ = std::min(first_unstored_, unstored);
  // The table says which refusals of a write are a full disk (or quota, or size limit).
  const int number = error_number_for(FileOperation::Write, os_error, name_, file_system_);
  full_disk_ = number == err::kDiskFull;
  raise_runtime_error(number);
}

void File::sync() {
  if (fd_ < 0) raise_runtime_error(err::kBadFileNameOrNumber);
  flush();
  try {
    file_system_.sync(fd_);
  } catch (const OsError& error) {
    raise_for(FileOperation::Close, error.code, name_, file_system_);
  }
}

bool File::is_same_file(const File& other) const {
  if (fd_ < 0 || other.fd_ < 0) raise_runtime_error(err::kBadFileNameOrNumber);
  try {
    return file_system_.same_file(fd_, other.fd_);
  } catch (const OsError&) {
    raise_runtime_error(err::kDeviceIoError);
  }
}

void File::lock() {
  if (fd_ < 0) raise_runtime_error(err::kBadFileNameOrNumber);
  try {
    file_system_.lock(fd_);
  } catch (const OsError& error) {
    // Some network file systems take no locks: their files are written unlocked, as before,
    // rather than never.
    if (is_lock_unsupported(error.code)) return;
    // Held by another writer: a lock violation.
    raise_runtime_error(err::kPermissionDenied);
  }
}

void File::close() {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (...) {
    close_quietly();
    throw;
  }
  const int fd = std::exchange(fd_, -1);
  // Flushed to stable storage and closed, each result checked, so that a run that ends
  // normally has its data on disk. The descriptor is closed even when the flush fails.
  int failure = 0;
  if (written_) {
    try {
      file_system_.sync(fd);
    } catch (const OsError& error) {
      failure = error.code;
    }
  }
  try {
    file_system_.close(fd);
  } catch (const OsError& error) {
    if (failure == 0) failure = error.code;
  }
  if (failure != 0) raise_for(FileOperation::Close, failure, name_, file_system_);
}

void File::close_quietly() noexcept {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (...) {
    // The first error is the one reported; what was stored stays.
  }
  mapdb::close_quietly(file_system_, std::exchange(fd_, -1));
}

}  // namespace mapdb
