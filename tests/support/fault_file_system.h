#pragma once
// A file system for tests: the real one (or another) underneath, with chosen calls failing
// with a chosen errno or storing fewer bytes than asked. CI runs as root, where permission bits
// refuse nothing, so every refusal a test needs comes from here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/files/forwarding_file_system.h"

namespace mapdb::testing {

enum class FsCall { Open, Read, WriteAt, Sync, Close, Lock };

class FaultFileSystem : public ForwardingFileSystem {
 public:
  // Over the real file system, or over another one (a file system in memory).
  explicit FaultFileSystem(FileSystem& target = posix_file_system())
      : ForwardingFileSystem(target) {}

  // The nth call (1 = the next one) of that kind fails with errno `code`. For Open, `mode`
  // limits the fault to opens in that mode.
  void fail(FsCall call, int code, int nth = 1, std::optional<OpenMode> mode = std::nullopt);
  // The nth positioned write stores only `stored` bytes (then behaves normally).
  void short_write(std::size_t stored, int nth = 1);
  // The nth positioned write stores the first half of its bytes (then behaves normally).
  void half_write(int nth = 1);
  // Every call of that kind fails with errno `code` from now on.
  void fail_always(FsCall call, int code, std::optional<OpenMode> mode = std::nullopt);
  void clear_faults();

  int calls(FsCall call) const noexcept;
  // The offsets and sizes of the positioned writes that reached the disk, in order.
  struct Write {
    int fd;
    std::uint64_t offset;
    std::size_t size;
  };
  const std::vector<Write>& writes() const noexcept { return writes_; }
  int open_descriptors() const noexcept { return open_count_; }

  int open(const std::string& name, OpenMode mode) override;
  std::size_t read(int fd, void* buffer, std::size_t n) override;
  std::size_t write_at(int fd, const void* buffer, std::size_t n, std::uint64_t offset) override;
  void sync(int fd) override;
  void close(int fd) override;
  void lock(int fd) override;

 private:
  struct Fault {
    FsCall call;
    int code;  // errno, or -1 for a short write
    int nth;   // counts down; 0 = always
    std::optional<OpenMode> mode;
    std::size_t stored = 0;
  };
  // The errno to fail this call with, or 0.
  int take_fault(FsCall call, std::optional<OpenMode> mode, std::size_t* stored = nullptr);

  std::vector<Fault> faults_;
  int counts_[6] = {};
  std::vector<Write> writes_;
  int open_count_ = 0;
};

}  // namespace mapdb::testing
