// Windows' error codes, through the errno of their kind, to the run-time errors: the same
// table whichever system runs it.

#include "services/files/win32_errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "services/files/file_errors.h"
#include "services/files/file_system.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using Op = FileOperation;

TEST(Win32Errors, EachWindowsRefusalHasItsNumberPerOperation) {
  testing::TempDir dir;
  const std::string name = dir.file("POINTS.TXT");  // its folder exists
  struct Case {
    const char* code_name;
    std::uint32_t code;
    Op operation;
    int number;
  };
  const Case cases[] = {
      // A missing file, a missing folder, a drive that is not there.
      {"ERROR_FILE_NOT_FOUND", 2, Op::OpenInput, 53},
      {"ERROR_FILE_NOT_FOUND", 2, Op::OpenRecord, 75},
      {"ERROR_PATH_NOT_FOUND", 3, Op::OpenInput, 76},
      {"ERROR_PATH_NOT_FOUND", 3, Op::OpenRecord, 76},
      {"ERROR_PATH_NOT_FOUND", 3, Op::CreateRecord, 76},
      {"ERROR_BAD_NETPATH", 53, Op::OpenInput, 76},
      {"ERROR_INVALID_DRIVE", 15, Op::OpenInput, 68},
      {"ERROR_BAD_UNIT", 20, Op::Write, 68},
      // No free handle: a file to read counts as not found.
      {"ERROR_TOO_MANY_OPEN_FILES", 4, Op::OpenInput, 53},
      {"ERROR_TOO_MANY_OPEN_FILES", 4, Op::OpenRecord, 75},
      // Access refused; sharing and lock violations; a write-protected disk.
      {"ERROR_ACCESS_DENIED", 5, Op::OpenInput, 75},
      {"ERROR_ACCESS_DENIED", 5, Op::OpenRecord, 75},
      {"ERROR_ACCESS_DENIED", 5, Op::Write, 75},
      {"ERROR_SHARING_VIOLATION", 32, Op::OpenInput, 70},
      {"ERROR_SHARING_VIOLATION", 32, Op::OpenRecord, 70},
      {"ERROR_LOCK_VIOLATION", 33, Op::OpenRecord, 70},
      {"ERROR_LOCK_VIOLATION", 33, Op::Write, 70},
      {"ERROR_WRITE_PROTECT", 19, Op::OpenRecord, 70},
      {"ERROR_WRITE_PROTECT", 19, Op::CreateRecord, 70},
      {"ERROR_WRITE_PROTECT", 19, Op::Write, 70},
      // Full disks: 61 where a write meets it, 67 (a full folder) where a file is made.
      {"ERROR_DISK_FULL", 112, Op::Write, 61},
      {"ERROR_DISK_FULL", 112, Op::Close, 61},
      {"ERROR_HANDLE_DISK_FULL", 39, Op::Write, 61},
      {"ERROR_DISK_QUOTA_EXCEEDED", 1295, Op::Write, 61},
      {"ERROR_DISK_FULL", 112, Op::CreateRecord, 67},
      {"ERROR_CANNOT_MAKE", 82, Op::CreateRecord, 67},
      // What the disk or device says, in every operation alike.
      {"ERROR_NOT_READY", 21, Op::OpenInput, 71},
      {"ERROR_NOT_READY", 21, Op::Write, 71},
      {"ERROR_NO_MEDIA_IN_DRIVE", 1112, Op::OpenRecord, 71},
      {"ERROR_NOT_DOS_DISK", 26, Op::OpenInput, 72},
      {"ERROR_UNRECOGNIZED_MEDIA", 1785, Op::OpenRecord, 72},
      {"ERROR_WRITE_FAULT", 29, Op::Write, 25},
      {"ERROR_WRITE_FAULT", 29, Op::Close, 25},
      {"ERROR_DEVICE_NOT_CONNECTED", 1167, Op::Write, 24},
      {"ERROR_CRC", 23, Op::Read, 57},
      {"ERROR_SECTOR_NOT_FOUND", 27, Op::Write, 57},
      {"ERROR_GEN_FAILURE", 31, Op::Write, 57},
      // Names the file system cannot take.
      {"ERROR_INVALID_NAME", 123, Op::OpenInput, 64},
      {"ERROR_FILENAME_EXCED_RANGE", 206, Op::OpenRecord, 64},
      // Anything else: the operation's general refusal.
      {"ERROR_NETWORK_BUSY", 54, Op::OpenInput, 53},
      {"ERROR_NETWORK_BUSY", 54, Op::OpenRecord, 75},
      {"ERROR_NETWORK_BUSY", 54, Op::Write, 75},
  };
  FileSystem& files = system_file_system();
  for (const Case& c : cases) {
    EXPECT_EQ(error_number_for(c.operation, os_error_from_win32(c.code), name, files), c.number)
        << c.code_name << " in operation " << static_cast<int>(c.operation);
  }
}

TEST(Win32Errors, SharingAndLockViolationsAreRefusedAccessSoWeakerModesAreTried) {
  for (std::uint32_t code : {5u, 19u, 32u, 33u}) {
    EXPECT_TRUE(is_access_refused(os_error_from_win32(code))) << code;
  }
  EXPECT_FALSE(is_access_refused(os_error_from_win32(2)));
  // A file system that takes no locks: its files are written unlocked.
  EXPECT_TRUE(is_lock_unsupported(os_error_from_win32(50)));
  EXPECT_FALSE(is_lock_unsupported(os_error_from_win32(33)));
}

}  // namespace
}  // namespace mapdb
