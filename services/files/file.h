#pragma once
// One open file above the file seam: it owns the descriptor and the name, turns every refusal
// of the system into the run-time error for it, retries short writes, and gathers writes at
// consecutive positions into one buffer written with one positioned write. Item input, record
// files and the data base reader hold one of these; none of them sees a descriptor.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace mapdb {

class FileSystem;

class File {
 public:
  static constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();

  File(FileSystem& file_system, int fd, std::string name);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // A file to be read: 53, 76, 64, 70 or 75 for a refusal, 75 for a directory.
  static std::unique_ptr<File> open_input(FileSystem& file_system, const std::string& name);
  // A record file, opened for reading and writing without truncation; a missing file is
  // created; write-only, then read-only, when reading and writing is refused. 76, 67, 70 or 75
  // for a refusal, 75 for a directory.
  static std::unique_ptr<File> open_record(FileSystem& file_system, const std::string& name);

  const std::string& name() const noexcept { return name_; }
  FileSystem& file_system() const noexcept { return file_system_; }
  bool is_open() const noexcept { return fd_ >= 0; }

  // Up to n bytes; 0 at the end of the file. 57 for a failed read.
  std::size_t read(void* buffer, std::size_t n);

  // Gathers up to `bytes` bytes of writes before they go to the file; 0 writes every write at
  // once. Set before the first write.
  void set_write_behind(std::size_t bytes);
  // Writes n bytes at the offset, or keeps them for a later flush: a write that continues the
  // gathered range (with room left) or lies inside it joins it; any other write first flushes.
  void write_at(const void* bytes, std::size_t n, std::uint64_t offset);
  // The common case of write_at without a call: when n bytes at the offset continue the
  // gathered range and fit, the range takes them and the place for them is returned, to be
  // filled by the caller at once; null, and nothing done, for any other write. Something is
  // gathered only while the file is open: every flush and every close empties the range.
  std::uint8_t* gather_next(std::size_t n, std::uint64_t offset) noexcept {
    if (pending_size_ == 0 || offset != pending_offset_ + pending_size_ ||
        n > capacity_ - pending_size_) {
      return nullptr;
    }
    std::uint8_t* place = pending_.get() + pending_size_;
    pending_size_ += n;
    return place;
  }
  // Whether n more bytes at the end of the gathered range would fit without a flush.
  bool has_room(std::size_t n) const noexcept { return n <= room(); }
  // How many more bytes fit there.
  std::size_t room() const noexcept { return capacity_ - pending_size_; }
  bool has_pending() const noexcept { return pending_size_ != 0; }

  // Writes the gathered bytes that lie before `before` and drops the rest. A failure raises
  // the error of the write (61 for a full disk or a write that stores nothing, else 70, 75
  // or 57), drops whatever was not stored, and leaves first_unstored() at the first byte the
  // file did not take.
  void flush(std::uint64_t before = kNowhere);
  std::uint64_t first_unstored() const noexcept { return first_unstored_; }
  // Whether the last failed write met a full disk.
  bool met_full_disk() const noexcept { return full_disk_; }

  // Writes what is gathered and brings the file's data to stable storage (57, or 61), so that
  // what follows reaches the disk after it.
  void sync();
  // Takes the exclusive advisory lock of a writer on the file, held until it is closed: 70
  // when another writer holds it. Where the file system has no locks the file stays unlocked.
  void lock();
  // Whether the other is an open of this same file (57 when the system cannot tell).
  bool is_same_file(const File& other) const;

  // Flushes, brings the data to stable storage and closes, each result checked (57, or 61).
  // The descriptor is closed even when something fails.
  void close();
  // Tries to write what is gathered, then closes; never raises: the end after a failure.
  void close_quietly() noexcept;

 private:
  // Stores n bytes at the offset, retrying short writes; raises on failure.
  void store(const std::uint8_t* bytes, std::size_t n, std::uint64_t offset);
  [[noreturn]] void raise_for_write(int os_error, std::uint64_t unstored);

  FileSystem& file_system_;
  int fd_;
  std::string name_;
  // The gathered range: pending_size_ bytes of a buffer of capacity_ bytes, to be written at
  // pending_offset_.
  std::size_t capacity_ = 0;
  std::unique_ptr<std::uint8_t[]> pending_;
  std::size_t pending_size_ = 0;
  std::uint64_t pending_offset_ = 0;
  std::uint64_t first_unstored_ = kNowhere;
  bool full_disk_ = false;
  bool written_ = false;  // a record file: brought to stable storage at close
};

}  // namespace mapdb
