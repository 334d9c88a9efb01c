#pragma once
// Random-access files of fixed-length records under a channel number, each with one record
// buffer that starts as zero bytes and keeps its bytes between writes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/channels.h"

namespace mapdb {

class FileSystem;

class RecordFile : public Channel {
 public:
  RecordFile(FileSystem& file_system, int fd, std::string name, std::size_t record_length,
             Channels& channels, int channel);
  ~RecordFile() override;

  std::uint8_t* buffer() noexcept { return buffer_.data(); }
  std::size_t record_length() const noexcept { return buffer_.size(); }

  // One positioned write of the whole buffer as record n, at (n - 1) x record length. 63 for
  // n below 1 or a byte position beyond 32 bits; a full disk closes the channel, then 61; a
  // refused write 70 or 75. A short write is retried for the rest.
  void write_record(std::int64_t n);

  // Flushes the data to stable storage and closes, with the results checked (57, or 61).
  void close() override;
  void close_quietly() noexcept override;

 private:
  // A full disk: closes the file and frees its channel (which destroys this record file),
  // then raises 61.
  [[noreturn]] void close_for_disk_full();

  FileSystem& file_system_;
  int fd_;
  std::string name_;
  std::vector<std::uint8_t> buffer_;
  Channels& channels_;
  int channel_;
};

// Opens or creates the named file for reading and writing as a record file on the channel:
// no truncation; a missing file is created; write-only, then read-only when reading and
// writing is refused. The checks of a channel open come first (52, 64, 55).
RecordFile& open_record_file(Channels& channels, FileSystem& file_system, const std::string& name,
                             int channel, std::size_t record_length);

// The record number from a real: rounded half to even into a 32-bit signed integer (63 when
// it does not fit).
std::int64_t record_number(double value);

}  // namespace mapdb
