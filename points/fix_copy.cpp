/*
 * Collects the bytes of a new file under a ".part" name beside its target and renames it into
 * place at the end. The constructor refuses unsuitable targets and creates the part file, write()
 * buffers, flush() stores at a running offset, and finish() has to come last. Without finish(),
 * the destructor discards what was written.
 */
#include "points/fix_copy.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "services/files/file_system.h"

namespace mapdb {
namespace {

constexpr std::size_t kWriteSize = 64 * 1024;

}  // namespace

FixCopy::FixCopy(FileSystem& file_system, const std::string& out, const std::string& point_file,
                 bool replace)
    : file_system_(file_system), out_(out), part_(out + ".part"), replace_(replace) {
  std::error_code error;
  // Comes before the `replace` test, so --force cannot override it; equivalent() also recognises
  // the file through a link or another spelling of its path.
  if (std::filesystem::equivalent(out, point_file, error)) {
    throw FixCopyError{out + " is the point file itself: the point file is never changed"};
  }
  // symlink_status does not follow links, so a dangling link at OUT counts as existing, as does an
  // OUT whose status cannot be read.
  if (!replace &&
      std::filesystem::symlink_status(out, error).type() != std::filesystem::file_type::not_found) {
    throw FixCopyError{out + " exists: give --force to replace it"};
  }
  // A copy a killed run left behind: replaced when OUT may be replaced.
  if (replace &&
      std::filesystem::symlink_status(part_, error).type() == std::filesystem::file_type::regular) {
    remove_part();
  }
  try {
    fd_ = file_system_.open(part_, OpenMode::CreateNew);
  } catch (const OsError& e) {
    throw FixCopyError{part_ + ": " + std::strerror(e.code) +
                       (e.code == EEXIST ? " (left by an interrupted run? remove it, or give "
                                           "--force to replace it)"
                                         : "")};
  }
}

FixCopy::~FixCopy() {
  if (fd_ >= 0) {
    close_quietly(file_system_, fd_);
    remove_part();
  }
}

void FixCopy::remove_part() noexcept {
  try {
    file_system_.remove_file(part_);
  } catch (const OsError&) {
    // Left behind: the next run names it.
  }
}

void FixCopy::fail(const std::string& what, int os_error) {
  throw FixCopyError{part_ + ": " + what + ": " + std::strerror(os_error)};
}

void FixCopy::write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kWriteSize) flush();
}

void FixCopy::flush() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    std::size_t stored = 0;
    try {
      // A short write is continued: with 100 bytes pending and 60 stored, the next call passes the
      // 40 left, at an offset 60 further on.
      stored = file_system_.write_at(fd_, pending_.data() + done, pending_.size() - done, offset_);
    } catch (const OsError& e) {
      fail("cannot be written", e.code);
    }
    // A write that stores nothing without an error is taken as a full disk; otherwise the loop
    // might never end.
    if (stored == 0) fail("cannot be written", ENOSPC);
    done += stored;
    offset_ += stored;
  }
  pending_.clear();
}

void FixCopy::finish() {
  flush();
  const int fd = fd_;
  // From here the destructor does nothing, so the descriptor is not closed twice, and each failure
  // below has to remove the part file itself.
  fd_ = -1;
  try {
    file_system_.sync(fd);
  } catch (const OsError& e) {
    close_quietly(file_system_, fd);
    remove_part();
    fail("cannot be brought to disk", e.code);
  }
  try {
    file_system_.close(fd);
  } catch (const OsError& e) {
    remove_part();
    fail("cannot be closed", e.code);
  }
  try {
    if (replace_) {
      // The copy takes the place of OUT with OUT's permissions.
      std::error_code ignored;
      const std::filesystem::file_status status = std::filesystem::status(out_, ignored);
      if (std::filesystem::is_regular_file(status)) {
        std::filesystem::permissions(part_, status.permissions(), ignored);
      }
      file_system_.rename_replacing(part_, out_);
    } else {
      file_system_.rename_new(part_, out_);
    }
  } catch (const OsError& e) {
    remove_part();
    throw FixCopyError{out_ + ": " + std::strerror(e.code)};
  }
}

}  // namespace mapdb
