#include "mapdb/record_file.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "services/file_system.h"
#include "services/runtime_error.h"
#include "services/system_errors.h"

namespace mapdb {
namespace {

// Records must lie within the first 4 GiB of the file: the last byte of record n is
// n x L - 1, at most 0xFFFFFFFF.
constexpr std::uint64_t kByteRange = std::uint64_t{1} << 32;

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

}  // namespace

RecordFile::RecordFile(FileSystem& file_system, int fd, std::string name, std::size_t record_length,
                       Channels& channels, int channel)
    : file_system_(file_system),
      fd_(fd),
      name_(std::move(name)),
      buffer_(record_length, std::uint8_t{0}),
      channels_(channels),
      channel_(channel) {}

RecordFile::~RecordFile() {
  close_quietly();
}

void RecordFile::write_record(std::int64_t n) {
  const std::uint64_t length = buffer_.size();
  if (n < 1 || static_cast<std::uint64_t>(n) > kByteRange / length) {
    raise_runtime_error(err::kBadRecordNumber);
  }
  if (fd_ < 0) raise_runtime_error(err::kBadFileNameOrNumber);

  const std::uint64_t offset = (static_cast<std::uint64_t>(n) - 1) * length;
  std::size_t done = 0;
  while (done < length) {
    std::size_t stored = 0;
    try {
      stored = file_system_.write_at(fd_, buffer_.data() + done, length - done, offset + done);
    } catch (const OsError& error) {
      if (is_disk_full(error.code)) close_for_disk_full();
      raise_for(FileOperation::Write, error.code, name_, file_system_);
    }
    // A write that stores nothing makes no progress: the disk is full.
    if (stored == 0) close_for_disk_full();
    done += stored;
  }
}

void RecordFile::close_for_disk_full() {
  // The channel is closed first; this object goes with it, so nothing of it is used after.
  const int fd = std::exchange(fd_, -1);
  FileSystem& file_system = file_system_;
  Channels& channels = channels_;
  const int channel = channel_;
  const bool owned = channels.is_open(channel) && &channels.get(channel) == this;
  mapdb::close_quietly(file_system, fd);
  if (owned) channels.detach(channel);
  raise_runtime_error(err::kDiskFull);
}

void RecordFile::close() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  // Flushed to stable storage and closed, each result checked, so that a run that ends
  // normally has its data base on disk. The descriptor is closed even when the flush fails.
  int failure = 0;
  try {
    file_system_.sync(fd);
  } catch (const OsError& error) {
    failure = error.code;
  }
  try {
    file_system_.close(fd);
  } catch (const OsError& error) {
    if (failure == 0) failure = error.code;
  }
  if (failure != 0) raise_for(FileOperation::Close, failure, name_, file_system_);
}

void RecordFile::close_quietly() noexcept {
  if (fd_ < 0) return;
  mapdb::close_quietly(file_system_, std::exchange(fd_, -1));
}

RecordFile& open_record_file(Channels& channels, FileSystem& file_system, const std::string& name,
                             int channel, std::size_t record_length) {
  channels.check_open(channel, name);
  if (record_length == 0) raise_runtime_error(err::kIllegalFunctionCall);

  const int fd = open_or_create(file_system, name);
  // A directory opens read-only; it is no record file.
  try {
    if (file_system.is_directory(fd)) {
      close_quietly(file_system, fd);
      raise_runtime_error(err::kPathFileAccessError);
    }
  } catch (const OsError& error) {
    close_quietly(file_system, fd);
    raise_for(FileOperation::OpenRecord, error.code, name, file_system);
  }

  std::unique_ptr<RecordFile> file;
  try {
    file = std::make_unique<RecordFile>(file_system, fd, name, record_length, channels, channel);
  } catch (const std::bad_alloc&) {
    close_quietly(file_system, fd);
    raise_runtime_error(err::kOutOfMemory);
  }
  RecordFile& opened = *file;
  channels.attach(channel, std::move(file));
  return opened;
}

std::int64_t record_number(double value) {
  if (!std::isfinite(value)) raise_runtime_error(err::kBadRecordNumber);
  const double whole = std::nearbyint(value);  // halves to the even neighbour
  if (whole < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
      whole > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    raise_runtime_error(err::kBadRecordNumber);
  }
  return static_cast<std::int64_t>(whole);
}

}  // namespace mapdb
