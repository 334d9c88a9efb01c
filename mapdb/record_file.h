#pragma once
// Random-access files of fixed-length records under a channel number, each with one record
// buffer that starts as zero bytes and keeps its bytes between writes. Records written at
// consecutive positions are gathered and go to the file together (see File).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/files/channels.h"
#include "services/files/file.h"

namespace mapdb {

class File;
class FileSystem;

// How many bytes of records a record file opened from now on gathers before it writes them
// (1 MiB unless a test asks for fewer, to meet many write-outs with few records).
std::size_t record_write_behind() noexcept;
void set_record_write_behind(std::size_t bytes) noexcept;

class RecordFile : public Channel {
 public:
  RecordFile(std::shared_ptr<File> file, std::size_t record_length, Channels& channels,
             int channel);
  ~RecordFile() override;

  std::uint8_t* buffer() noexcept { return buffer_.data(); }
  std::size_t record_length() const noexcept { return buffer_.size(); }
  // The file underneath, which outlives the channel when a full disk closes it.
  const std::shared_ptr<File>& file() const noexcept { return file_; }

  // The whole buffer as record n, at (n - 1) x record length. 63 for n below 1 or a byte
  // position beyond 32 bits; a full disk closes the channel, then 61; a refused write 70 or
  // 75. The record may wait in the file's gathered range until a flush.
  void write_record(std::int64_t n);
  // The same for a record whose every byte `place(bytes)` sets: placed into the buffer, and,
  // when the record joins the gathered range, placed there too, without a call and without
  // copying bytes just stored. The path of every point record.
  template <typename Place>
  void write_whole_record(std::int64_t n, Place place) {
    place(buffer_.data());
    if (n >= 1 && static_cast<std::uint64_t>(n) <= last_record_) {
      const std::size_t length = buffer_.size();
      if (std::uint8_t* gathered =
              file_->gather_next(length, (static_cast<std::uint64_t>(n) - 1) * length)) {
        place(gathered);
        return;
      }
    }
    write_record(n);
  }
  // How many more records after the last one written fit without a flush.
  std::size_t records_with_room() const noexcept { return file_->room() / buffer_.size(); }
  // Writes the gathered records; the errors of write_record.
  void flush();

  // Writes what is gathered, flushes the data to stable storage and closes, with the results
  // checked (57, or 61).
  void close() override;
  void close_quietly() noexcept override;

 private:
  // Runs a write; a full disk closes the channel (close_channel_on_full_disk) on its way to
  // the caller.
  template <typename Write>
  void closing_on_full_disk(Write write);

  std::shared_ptr<File> file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t last_record_;  // the last record whose bytes lie within 32-bit positions
  Channels& channels_;
  int channel_;
};

// After a failed write of the file: when it met a full disk, the record file on it that the
// channel holds is closed with its channel (the record file is destroyed; the file itself
// stays open for whoever else holds it).
void close_channel_on_full_disk(Channels& channels, int channel, const File& file) noexcept;

// Opens or creates the named file for reading and writing as a record file on the channel:
// no truncation; a missing file is created; write-only, then read-only when reading and
// writing is refused. The checks of a channel open come first (52, 64, 55).
RecordFile& open_record_file(Channels& channels, FileSystem& file_system, const std::string& name,
                             int channel, std::size_t record_length);

// The record number from a real: rounded half to even into a 32-bit signed integer (63 when
// it does not fit).
std::int64_t rounded_record_number(double value);
inline std::int64_t record_number(double value) {
  // The counters hold whole numbers: those need no rounding.
  if (value >= 1.0 && value <= 2147483647.0) {
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) return whole;
  }
  return rounded_record_number(value);
}

}  // namespace mapdb
