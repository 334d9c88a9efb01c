#pragma once
// The file --fix writes: gathered under a name of its own beside OUT and put in OUT's place
// only once it is whole and on disk, so that OUT is never half written; OUT is replaced only
// when that is asked for, and never when it is the point file itself.

#include <cstdint>
#include <string>
#include <string_view>

namespace mapdb {

class FileSystem;

// A copy that cannot be made: the message says why.
struct FixCopyError {
  std::string message;
};

class FixCopy {
 public:
  // Throws FixCopyError when OUT exists (without `replace`) or is the point file, or when
  // the file beside it cannot be created. With `replace` a file left beside OUT by a run that
  // was killed is replaced, and OUT's permissions are kept.
  FixCopy(FileSystem& file_system, const std::string& out, const std::string& point_file,
          bool replace);
  ~FixCopy();  // a copy never finished is removed
  FixCopy(const FixCopy&) = delete;
  FixCopy& operator=(const FixCopy&) = delete;

  // Throws FixCopyError when a write fails.
  void write(std::string_view bytes);
  // The name the copy is gathered under until it is whole.
  const std::string& part_name() const noexcept { return part_; }
  // Writes what is gathered, brings it to disk and puts it in OUT's place.
  void finish();

 private:
  void flush();
  void remove_part() noexcept;
  [[noreturn]] void fail(const std::string& what, int os_error);

  FileSystem& file_system_;
  std::string out_;
  std::string part_;  // the name beside OUT that the copy is written under
  bool replace_;
  int fd_ = -1;
  std::string pending_;
  std::uint64_t offset_ = 0;
};

}  // namespace mapdb
