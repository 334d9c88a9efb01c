#include "services/files/file_errors.h"

#include <array>
#include <cerrno>

#include "services/errors/runtime_error.h"
#include "services/files/file_system.h"

namespace mapdb {
namespace {

// The numbers, by short names so that a row of the table fits one line.
constexpr int kNotFound = err::kFileNotFound;       // 53
constexpr int kIo = err::kDeviceIoError;            // 57
constexpr int kFull = err::kDiskFull;               // 61
constexpr int kBadName = err::kBadFileName;         // 64
constexpr int kTooMany = err::kTooManyFiles;        // 67
constexpr int kDenied = err::kPermissionDenied;     // 70
constexpr int kAccess = err::kPathFileAccessError;  // 75
constexpr int kNoPath = err::kPathNotFound;         // 76
constexpr int kTimeout = err::kDeviceTimeout;       // 24
constexpr int kFault = err::kDeviceFault;           // 25
constexpr int kNoUnit = err::kDeviceUnavailable;    // 68
constexpr int kNotReady = err::kDiskNotReady;       // 71
constexpr int kMedia = err::kDiskMediaError;        // 72

// One row per errno: the number raised for it in each kind of operation, in the order of
// FileOperation.
struct ErrorRow {
  int os_error;
  std::array<int, 6> number;
};

// clang-format off
constexpr std::array kErrorTable{
    //                    input      record   create    read  write    close
    // A missing file (a missing directory is told apart in error_number_for).
    ErrorRow{ENOENT,       {kNotFound, kAccess, kAccess,  kIo, kAccess, kIo}},
    // A part of the path that is not a directory: the directory is missing.
    ErrorRow{ENOTDIR,      {kNoPath,   kNoPath, kNoPath,  kIo, kAccess, kIo}},
    // Access refused by permissions.
    ErrorRow{EACCES,       {kAccess,   kAccess, kAccess,  kIo, kAccess, kIo}},
    ErrorRow{EPERM,        {kAccess,   kAccess, kAccess,  kIo, kAccess, kIo}},
    // A write-protected disk.
    ErrorRow{EROFS,        {kDenied,   kDenied, kDenied,  kIo, kDenied, kIo}},
    // Sharing and lock violations: a running program's file, a lease, a mandatory lock.
    ErrorRow{ETXTBSY,      {kDenied,   kDenied, kDenied,  kIo, kDenied, kIo}},
    ErrorRow{EAGAIN,       {kDenied,   kDenied, kDenied,  kIo, kDenied, kIo}},
    ErrorRow{EWOULDBLOCK,  {kDenied,   kDenied, kDenied,  kIo, kDenied, kIo}},  // often EAGAIN
    // No free handle: a file to read counts as not found.
    ErrorRow{EMFILE,       {kNotFound, kAccess, kAccess,  kIo, kAccess, kIo}},
    ErrorRow{ENFILE,       {kNotFound, kAccess, kAccess,  kIo, kAccess, kIo}},
    // A full disk, quota or file size limit (a write that fails with 61 met a full disk); a
    // file that cannot be created there means a full directory.
    ErrorRow{ENOSPC,       {kNotFound, kAccess, kTooMany, kIo, kFull,   kFull}},
#ifdef EDQUOT
    ErrorRow{EDQUOT,       {kNotFound, kAccess, kTooMany, kIo, kFull,   kFull}},
#endif
    ErrorRow{EFBIG,        {kNotFound, kAccess, kAccess,  kIo, kFull,   kFull}},
    // Names the file system cannot take: too long, or with characters it refuses.
    ErrorRow{ENAMETOOLONG, {kBadName,  kBadName, kBadName, kIo, kAccess, kIo}},
    ErrorRow{EINVAL,       {kBadName,  kBadName, kBadName, kIo, kAccess, kIo}},
    // A directory named where a file is wanted.
    ErrorRow{EISDIR,       {kAccess,   kAccess, kAccess,  kIo, kAccess, kIo}},
    // The device failed.
    ErrorRow{EIO,          {kIo,       kIo,     kIo,      kIo, kIo,     kIo}},
    // What a disk or device itself reports, the same in every operation.
    ErrorRow{kOsDriveNotReady,  {kNotReady, kNotReady, kNotReady, kNotReady, kNotReady, kNotReady}},
    ErrorRow{kOsUnknownMedia,   {kMedia,    kMedia,    kMedia,    kMedia,    kMedia,    kMedia}},
    ErrorRow{kOsUnknownUnit,    {kNoUnit,   kNoUnit,   kNoUnit,   kNoUnit,   kNoUnit,   kNoUnit}},
    ErrorRow{kOsDeviceNotReady, {kTimeout,  kTimeout,  kTimeout,  kTimeout,  kTimeout,  kTimeout}},
    ErrorRow{kOsWriteFault,     {kFault,    kFault,    kFault,    kFault,    kFault,    kFault}},
#ifdef ENOMEDIUM
    ErrorRow{ENOMEDIUM,         {kNotReady, kNotReady, kNotReady, kNotReady, kNotReady, kNotReady}},
#endif
#ifdef EMEDIUMTYPE
    ErrorRow{EMEDIUMTYPE,       {kMedia,    kMedia,    kMedia,    kMedia,    kMedia,    kMedia}},
#endif
};

// Every other refusal.
constexpr ErrorRow kOtherRefusal{0, {kNotFound, kAccess, kAccess,  kIo, kAccess, kIo}};
// clang-format on

// The directory part of a name: everything before its last slash ("" for the current one).
std::string directory_part(const std::string& name) {
  const auto slash = name.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

bool is_open_operation(FileOperation operation) noexcept {
  return operation == FileOperation::OpenInput || operation == FileOperation::OpenRecord ||
         operation == FileOperation::CreateRecord;
}

}  // namespace

int error_number_for(FileOperation operation, int os_error, const std::string& name,
                     FileSystem& file_system) {
  // ENOENT does not say whether the file or its directory is missing: look.
  if (os_error == ENOENT && is_open_operation(operation) &&
      !file_system.directory_exists(directory_part(name))) {
    return kNoPath;
  }
  const auto column = static_cast<std::size_t>(operation);
  for (const auto& row : kErrorTable) {
    if (row.os_error == os_error) return row.number[column];
  }
  return kOtherRefusal.number[column];
}

bool is_access_refused(int os_error) noexcept {
  return os_error == EACCES || os_error == EPERM || os_error == EROFS || os_error == ETXTBSY ||
         os_error == EAGAIN || os_error == EWOULDBLOCK;
}

bool is_lock_unsupported(int os_error) noexcept {
  return os_error == ENOLCK || os_error == EOPNOTSUPP || os_error == ENOSYS || os_error == EINVAL;
}

bool is_valid_file_name(const std::string& name) noexcept {
  // The system takes names as NUL-terminated strings: an embedded NUL would cut the name.
  return name.find('\0') == std::string::npos;
}

}  // namespace mapdb
