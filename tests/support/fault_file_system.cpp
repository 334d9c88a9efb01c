/*
 * Each override asks take_fault whether a queued fault hits the call, then throws OsError, cuts
 * the write short or passes the call on to ForwardingFileSystem. The fail and write setters queue
 * faults in one list, faults_, whose countdowns move only on calls that match. Faults throw before
 * the call is forwarded, except in close, where the descriptor is given back first.
 */
#include "tests/support/fault_file_system.h"

namespace mapdb::testing {
namespace {

// The stored count of a fault that stores half of what is asked.
constexpr std::size_t kHalf = static_cast<std::size_t>(-1);

}  // namespace

// An nth below 1 is raised to 1, since a stored 0 would mean a fault that never expires.
void FaultFileSystem::fail(FsCall call, int code, int nth, std::optional<OpenMode> mode) {
  faults_.push_back(Fault{call, code, nth < 1 ? 1 : nth, mode});
}

// The code -1 is no errno: write_at reads a negative code as "store less" and a positive one as
// "throw".
void FaultFileSystem::short_write(std::size_t stored, int nth) {
  faults_.push_back(Fault{FsCall::WriteAt, -1, nth < 1 ? 1 : nth, std::nullopt, stored});
}

void FaultFileSystem::half_write(int nth) {
  faults_.push_back(Fault{FsCall::WriteAt, -1, nth < 1 ? 1 : nth, std::nullopt, kHalf});
}

void FaultFileSystem::fail_always(FsCall call, int code, std::optional<OpenMode> mode) {
  faults_.push_back(Fault{call, code, 0, mode});
}

void FaultFileSystem::clear_faults() {
  faults_.clear();
}

int FaultFileSystem::calls(FsCall call) const noexcept {
  return counts_[static_cast<int>(call)];
}

int FaultFileSystem::take_fault(FsCall call, std::optional<OpenMode> mode, std::size_t* stored) {
  // Counted before the faults are looked at, so calls() includes the refused ones.
  ++counts_[static_cast<int>(call)];
  int code = 0;
  for (auto it = faults_.begin(); it != faults_.end();) {
    const bool applies = it->call == call && (!it->mode || it->mode == mode);
    if (!applies) {
      ++it;
      continue;
    }
    if (it->nth == 0) {  // always
      if (code == 0) code = it->code;
      ++it;
      continue;
    }
    // Matching faults all count down on the same call. With EIO at nth 1 and ENOSPC at nth 2, the
    // first call fails with EIO and the second with ENOSPC. When two fall due together, the
    // earlier queued one wins and the later one is spent too.
    if (--it->nth == 0) {
      if (code == 0) {
        code = it->code;
        if (stored != nullptr) *stored = it->stored;
      }
      it = faults_.erase(it);
      continue;
    }
    ++it;
  }
  return code;
}

int FaultFileSystem::open(const std::string& name, OpenMode mode) {
  if (const int code = take_fault(FsCall::Open, mode)) throw OsError{code};
  const int fd = ForwardingFileSystem::open(name, mode);
  // Reached only when the open succeeded, so a refused open leaves the count alone.
  ++open_count_;
  return fd;
}

std::size_t FaultFileSystem::read(int fd, void* buffer, std::size_t n) {
  if (const int code = take_fault(FsCall::Read, std::nullopt)) throw OsError{code};
  return ForwardingFileSystem::read(fd, buffer, n);
}

std::size_t FaultFileSystem::write_at(int fd, const void* buffer, std::size_t n,
                                      std::uint64_t offset) {
  std::size_t stored = n;
  const int code = take_fault(FsCall::WriteAt, std::nullopt, &stored);
  if (code > 0) throw OsError{code};
  // A short write stores the first bytes only; one that stores none leaves the file as it
  // was but still shows where it was aimed.
  if (code < 0 && stored == kHalf) stored = n / 2;
  // A limit at or above n changes nothing; a half write of 7 bytes asks for 3.
  const std::size_t asked = code < 0 && stored < n ? stored : n;
  const std::size_t done = ForwardingFileSystem::write_at(fd, buffer, asked, offset);
  writes_.push_back(Write{fd, offset, done});
  return done;
}

void FaultFileSystem::sync(int fd) {
  if (const int code = take_fault(FsCall::Sync, std::nullopt)) throw OsError{code};
  ForwardingFileSystem::sync(fd);
}

void FaultFileSystem::close(int fd) {
  // A failing close still gives the descriptor back, as the system's close does.
  const int code = take_fault(FsCall::Close, std::nullopt);
  --open_count_;
  ForwardingFileSystem::close(fd);
  if (code != 0) throw OsError{code};
}

void FaultFileSystem::lock(int fd) {
  if (const int code = take_fault(FsCall::Lock, std::nullopt)) throw OsError{code};
  ForwardingFileSystem::lock(fd);
}

}  // namespace mapdb::testing
