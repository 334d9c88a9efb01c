/*
 * Checks how an operating system error code becomes a run-time error number, and how codes and
 * file names are classified. The codes are passed in as plain values, so no disk has to be full or
 * file locked. The number depends on the operation, the code and, for a missing path, on whether
 * the name's folder exists. That last point is why a real file system and a temporary directory
 * take part.
 */
#include "services/files/file_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "services/files/file_system.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using testing::TempDir;

using Op = FileOperation;

TEST(SystemErrors, EachRefusalHasItsNumberPerOperation) {
  TempDir dir;
  FileSystem& fs = posix_file_system();
  const std::string in_dir = dir.file("POINTS.TXT");        // the directory exists
  const std::string no_dir = dir.file("NODIR/POINTS.TXT");  // it does not
  // With no folder part in the name, ENOENT has to count as a missing file (53), not a missing
  // path (76).
  const std::string here = "NO-SUCH-FILE-HERE.TXT";         // the current directory
  struct Case {
    Op operation;
    int os_error;
    // Refers to one of the three strings above, which outlive the table.
    const std::string& name;
    int number;
  };
  // One code can give several numbers: ENOSPC is 67 when a record file is created but 61 on a
  // write or close. ENOENT on OpenInput is 53 for in_dir and 76 for no_dir.
  const Case cases[] = {
      // A missing file or a missing directory.
      {Op::OpenInput, ENOENT, in_dir, 53},
      {Op::OpenInput, ENOENT, here, 53},
      {Op::OpenInput, ENOENT, no_dir, 76},
      {Op::OpenInput, ENOTDIR, in_dir, 76},
      {Op::OpenRecord, ENOENT, no_dir, 76},
      {Op::CreateRecord, ENOENT, no_dir, 76},
      {Op::CreateRecord, ENOENT, in_dir, 75},
      {Op::OpenRecord, ENOTDIR, in_dir, 76},
      // Access refused, write-protected, sharing and lock violations.
      {Op::OpenInput, EACCES, in_dir, 75},
      {Op::OpenInput, EPERM, in_dir, 75},
      {Op::OpenInput, ETXTBSY, in_dir, 70},
      {Op::OpenInput, EAGAIN, in_dir, 70},
      {Op::OpenRecord, EACCES, in_dir, 75},
      {Op::OpenRecord, EROFS, in_dir, 70},
      {Op::OpenRecord, EWOULDBLOCK, in_dir, 70},
      {Op::Write, EROFS, in_dir, 70},
      {Op::Write, EBADF, in_dir, 75},
      // No free handle.
      {Op::OpenInput, EMFILE, in_dir, 53},
      {Op::OpenInput, ENFILE, in_dir, 53},
      {Op::OpenRecord, EMFILE, in_dir, 75},
      // A full disk.
      {Op::CreateRecord, ENOSPC, in_dir, 67},
      {Op::CreateRecord, EACCES, in_dir, 75},
      {Op::Write, ENOSPC, in_dir, 61},
#ifdef EDQUOT
      {Op::Write, EDQUOT, in_dir, 61},
#endif
      {Op::Write, EFBIG, in_dir, 61},
      {Op::Close, ENOSPC, in_dir, 61},
      {Op::Close, EIO, in_dir, 57},
      {Op::Close, EBADF, in_dir, 57},
      // Names the system cannot take.
      {Op::OpenInput, ENAMETOOLONG, in_dir, 64},
      {Op::OpenRecord, ENAMETOOLONG, in_dir, 64},
      {Op::OpenInput, EINVAL, in_dir, 64},
      // A directory where a file is wanted; device failures; reads.
      {Op::OpenInput, EISDIR, in_dir, 75},
      {Op::OpenRecord, EISDIR, in_dir, 75},
      {Op::OpenInput, EIO, in_dir, 57},
      {Op::Write, EIO, in_dir, 57},
      {Op::Read, EIO, in_dir, 57},
#ifdef ENOMEDIUM
      // No disk in the drive, or one of a format the system cannot read.
      {Op::OpenInput, ENOMEDIUM, in_dir, 71},
      {Op::Write, EMEDIUMTYPE, in_dir, 72},
#endif
      {Op::Read, EISDIR, in_dir, 57},
      // Anything else.
      {Op::OpenInput, ENXIO, in_dir, 53},
      {Op::OpenRecord, ENXIO, in_dir, 75},
      {Op::Write, ENXIO, in_dir, 75},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row.
  for (const auto& c : cases) {
    EXPECT_EQ(error_number_for(c.operation, c.os_error, c.name, fs), c.number)
        << "operation " << static_cast<int>(c.operation) << " errno " << c.os_error << " "
        << c.name;
  }
}

TEST(SystemErrors, ClassifiesAccessRefusalsAndNames) {
  for (int code : {EACCES, EPERM, EROFS, ETXTBSY, EAGAIN}) {
    EXPECT_TRUE(is_access_refused(code)) << code;
  }
  // EISDIR gives 75 on opening, just as EACCES does, yet is no access refusal: the class can't be
  // read off the number.
  for (int code : {ENOENT, EISDIR, EIO, EMFILE}) EXPECT_FALSE(is_access_refused(code)) << code;

  EXPECT_TRUE(is_valid_file_name("MAP.NDX"));
  EXPECT_TRUE(is_valid_file_name("dir/sub dir/MAP.NDX"));
  // The explicit length 8 keeps the NUL and what follows; from the bare literal the string would
  // end at "MAP".
  EXPECT_FALSE(is_valid_file_name(std::string("MAP\0.NDX", 8)));
  EXPECT_FALSE(is_valid_file_name(std::string(1, '\0')));
}

}  // namespace
}  // namespace mapdb
