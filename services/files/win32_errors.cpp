/*
 * Translates a Windows error code into the number an OsError carries, so code above the file
 * system handles one set of errors on both systems. A constant table pairs each known code with an
 * errno, or with one of the kOs kinds where errno has no fitting number, and a lookup walks it
 * from the front. Codes without a row come out as one catch-all kind. Nothing here calls Windows
 * or keeps state: the caller fetches the code itself and passes it in.
 */
#include "services/files/win32_errors.h"

#include <array>
#include <cerrno>

#include "services/files/file_system.h"

namespace mapdb {
namespace {

// Windows' codes by their names in the system's headers (the values are fixed there).
enum Win32Code : std::uint32_t {
  // The codes are spelled out here so that the table builds without the Windows headers. Being
  // unscoped with a 32-bit unsigned base, they convert to the table's key type without a cast.
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorOutOfMemory = 14,
  kErrorInvalidDrive = 15,
  kErrorWriteProtect = 19,
  kErrorBadUnit = 20,
  kErrorNotReady = 21,
  kErrorBadCommand = 22,
  kErrorCrc = 23,
  kErrorSeek = 25,
  kErrorNotDosDisk = 26,
  kErrorSectorNotFound = 27,
  kErrorWriteFault = 29,
  kErrorReadFault = 30,
  kErrorGenFailure = 31,
  kErrorSharingViolation = 32,
  kErrorLockViolation = 33,
  kErrorWrongDisk = 34,
  kErrorSharingBufferExceeded = 36,
  kErrorHandleDiskFull = 39,
  kErrorNotSupported = 50,
  kErrorBadNetpath = 53,
  kErrorDevNotExist = 55,
  kErrorNetworkAccessDenied = 65,
  kErrorBadNetName = 67,
  kErrorFileExists = 80,
  kErrorCannotMake = 82,
  kErrorInvalidParameter = 87,
  kErrorDriveLocked = 108,
  kErrorBrokenPipe = 109,
  kErrorOpenFailed = 110,
  kErrorBufferOverflow = 111,
  kErrorDiskFull = 112,
  kErrorCallNotImplemented = 120,
  kErrorInvalidName = 123,
  kErrorNegativeSeek = 131,
  kErrorDirNotEmpty = 145,
  kErrorBadPathname = 161,
  kErrorAlreadyExists = 183,
  kErrorFileTooLarge = 223,
  kErrorFilenameExcedRange = 206,
  kErrorDirectory = 267,
  kErrorNoUnicodeTranslation = 1113,
  kErrorMediaChanged = 1110,
  kErrorNoMediaInDrive = 1112,
  kErrorIoDevice = 1117,
  kErrorDeviceNotConnected = 1167,
  kErrorDiskQuotaExceeded = 1295,
  kErrorUnrecognizedMedia = 1785,
};

// One row of the table. The second number is an int because it holds either an errno or a kOs
// value, which lies above every errno.
struct Translation {
  std::uint32_t win32;
  int os_error;
};

// The array takes its length from the rows, so a new code needs only its name above and a row
// here. Each code has one row, which leaves the order free for grouping by meaning. Several codes
// may share a result: creating a file that exists reports 80 and moving onto one reports 183, and
// both must become EEXIST, which rename_new promises its callers.
constexpr std::array kTranslations{
    // A missing file, or a missing folder on the way to it.
    Translation{kErrorFileNotFound, ENOENT},
    Translation{kErrorPathNotFound, ENOTDIR},
    Translation{kErrorBadNetpath, ENOTDIR},
    Translation{kErrorBadNetName, ENOTDIR},
    Translation{kErrorDirectory, ENOTDIR},
    Translation{kErrorTooManyOpenFiles, EMFILE},
    Translation{kErrorSharingBufferExceeded, ENFILE},
    // Refused by permissions; a write-protected disk; another program's share or lock.
    Translation{kErrorAccessDenied, EACCES},
    Translation{kErrorNetworkAccessDenied, EACCES},
    Translation{kErrorWriteProtect, EROFS},
    Translation{kErrorSharingViolation, EAGAIN},
    Translation{kErrorLockViolation, EAGAIN},
    Translation{kErrorDriveLocked, EAGAIN},
    // Full disks and full folders.
    Translation{kErrorHandleDiskFull, ENOSPC},
    Translation{kErrorDiskFull, ENOSPC},
    Translation{kErrorDiskQuotaExceeded, ENOSPC},
    Translation{kErrorCannotMake, ENOSPC},
    Translation{kErrorFileTooLarge, EFBIG},
    // Names the file system cannot take.
    Translation{kErrorInvalidName, EINVAL},
    Translation{kErrorBadPathname, EINVAL},
    Translation{kErrorNoUnicodeTranslation, EINVAL},
    Translation{kErrorFilenameExcedRange, ENAMETOOLONG},
    Translation{kErrorBufferOverflow, ENAMETOOLONG},
    Translation{kErrorFileExists, EEXIST},
    Translation{kErrorAlreadyExists, EEXIST},
    Translation{kErrorDirNotEmpty, ENOTEMPTY},
    Translation{kErrorInvalidHandle, EBADF},
    Translation{kErrorInvalidParameter, EINVAL},
    Translation{kErrorNegativeSeek, EINVAL},
    Translation{kErrorNotEnoughMemory, ENOMEM},
    Translation{kErrorOutOfMemory, ENOMEM},
    Translation{kErrorBrokenPipe, EPIPE},
    // A file system that takes no locks.
    Translation{kErrorNotSupported, EOPNOTSUPP},
    Translation{kErrorCallNotImplemented, ENOSYS},
    // What the disk or device itself says.
    Translation{kErrorNotReady, kOsDriveNotReady},
    Translation{kErrorNoMediaInDrive, kOsDriveNotReady},
    Translation{kErrorMediaChanged, kOsDriveNotReady},
    Translation{kErrorNotDosDisk, kOsUnknownMedia},
    Translation{kErrorWrongDisk, kOsUnknownMedia},
    Translation{kErrorUnrecognizedMedia, kOsUnknownMedia},
    Translation{kErrorInvalidDrive, kOsUnknownUnit},
    Translation{kErrorBadUnit, kOsUnknownUnit},
    Translation{kErrorDevNotExist, kOsUnknownUnit},
    Translation{kErrorDeviceNotConnected, kOsDeviceNotReady},
    Translation{kErrorWriteFault, kOsWriteFault},
    Translation{kErrorBadCommand, EIO},
    Translation{kErrorCrc, EIO},
    Translation{kErrorSeek, EIO},
    Translation{kErrorSectorNotFound, EIO},
    Translation{kErrorReadFault, EIO},
    Translation{kErrorGenFailure, EIO},
    Translation{kErrorIoDevice, EIO},
    Translation{kErrorOpenFailed, EIO},
};

}  // namespace

// A linear search is enough, as it runs only after a call has failed. For example, 112 gives
// ENOSPC and 1112 gives kOsDriveNotReady. The first matching row wins, so a second row for the
// same code would never be reached.
int os_error_from_win32(std::uint32_t code) noexcept {
  for (const Translation& translation : kTranslations) {
    if (translation.win32 == code) return translation.os_error;
  }
  // Reached for codes the table leaves out, such as 995 (ERROR_OPERATION_ABORTED), which a
  // cancelled read passes on when check_stop returns. The result is no errno, so callers cannot
  // mistake it for a specific one.
  return kOsOtherFailure;
}

}  // namespace mapdb
