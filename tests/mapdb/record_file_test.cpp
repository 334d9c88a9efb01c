/*
 * Drives record files from open to close and compares the bytes on disk, the calls issued and the
 * error numbers raised with fixed expectations. A file is opened on a channel, its buffer is
 * filled, write_record takes it as record n, and flush brings out whatever is still pending. A
 * fault layer between the record files and a temporary directory can refuse a chosen call or cut a
 * write short, and it logs the writes that result. A channel stays taken until something closes
 * it, so the loops that reopen channel 2 rely on the step before having released it. The last
 * tests cover turning a real into a record number and the POSIX file layer on its own.
 */
#include "mapdb/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "services/errors/runtime_error.h"
#include "services/files/file_system.h"
#include "tests/support/error_of.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using testing::FaultFileSystem;
using testing::FsCall;
using testing::TempDir;

using testing::error_of;

// Members are destroyed in reverse order, so the channels go first, while the file system and the
// directory they may still use exist.
struct RecordFiles : ::testing::Test {
  TempDir dir;
  FaultFileSystem files;
  Channels channels;

  RecordFile& open(const std::string& name, std::size_t length = 20, int channel = 2) {
    return open_record_file(channels, files, dir.file(name), channel, length);
  }
  // Unlike open, this takes the name as it stands, without the directory in front, so that an
  // empty name can be passed; callers build full paths themselves.
  int open_error(const std::string& name, int channel = 2) {
    return error_of([&] { open_record_file(channels, files, name, channel, 20); });
  }
};

TEST_F(RecordFiles, MissingFileIsCreatedAndRecordsLandAtTheirPlace) {
  RecordFile& file = open("NEW.NDX");
  EXPECT_EQ(dir.read("NEW.NDX"), "");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(file.buffer()), 20), std::string(20, '\0'));

  // The buffer keeps its bytes between writes: record 1 still has the byte set for record 2.
  file.buffer()[0] = 0x11;
  file.write_record(2);
  file.buffer()[19] = 0x22;
  file.write_record(1);
  file.flush();

  // Byte 19 was set only after record 2 had been taken, so record 2 ends in zero while record 1
  // has both bytes.
  const std::string record1 = "\x11" + std::string(18, '\0') + "\x22";
  const std::string record2 = "\x11" + std::string(19, '\0');
  EXPECT_EQ(dir.read("NEW.NDX"), record1 + record2);
  // Record 1 does not continue record 2: record 2 was written out before it was taken.
  ASSERT_EQ(files.writes().size(), 2u);
  // Record n starts at (n - 1) x length: record 2 at 20, record 1 at 0.
  EXPECT_EQ(files.writes()[0].offset, 20u);
  EXPECT_EQ(files.writes()[0].size, 20u);
  EXPECT_EQ(files.writes()[1].offset, 0u);
  EXPECT_EQ(files.writes()[1].size, 20u);
}

TEST_F(RecordFiles, ExistingFileKeepsItsLengthAndOtherRecords) {
  const std::string old(100, 'A');
  dir.write("OLD.LSF", old);
  RecordFile& file = open("OLD.LSF", 16);
  // With 16-byte records this covers bytes 16 to 31. The zeros that land there show that opening
  // does not load the buffer from the file.
  file.write_record(2);
  file.flush();
  EXPECT_EQ(dir.read("OLD.LSF"), std::string(16, 'A') + std::string(16, '\0') + old.substr(32));
}

TEST_F(RecordFiles, FileMadeBetweenTheOpenAndTheCreateIsOpenedAsItIs) {
  dir.write("RACE.NDX", "abc");
  // The file exists, but the first read-write open reports it missing. The create that follows
  // then meets an existing file, which must be neither an error nor a reason to truncate it.
  files.fail(FsCall::Open, ENOENT, 1, OpenMode::ReadWrite);
  RecordFile& file = open("RACE.NDX");
  file.write_record(2);
  file.flush();
  // Record 2 fills bytes 20 to 39. The 17 bytes between "abc" and the record read as zeros, and
  // with the record's 20 they make 37.
  EXPECT_EQ(dir.read("RACE.NDX"), "abc" + std::string(37, '\0'));
}

TEST_F(RecordFiles, ShortWriteIsRetriedForTheRest) {
  RecordFile& file = open("SHORT.NDX");
  file.buffer()[0] = 0x41;
  file.buffer()[19] = 0x42;
  files.short_write(5);
  file.write_record(1);
  file.flush();
  // The log holds the bytes stored, not those asked for: 5 of 20 first, then the other 15 from
  // offset 5.
  ASSERT_EQ(files.writes().size(), 2u);
  EXPECT_EQ(files.writes()[0].offset, 0u);
  EXPECT_EQ(files.writes()[0].size, 5u);
  EXPECT_EQ(files.writes()[1].offset, 5u);
  EXPECT_EQ(files.writes()[1].size, 15u);
  EXPECT_EQ(dir.read("SHORT.NDX"), "\x41" + std::string(18, '\0') + "\x42");
}

TEST_F(RecordFiles, FullDiskClosesTheChannelThenRaises61) {
  struct Case {
    const char* what;
    std::function<void(FaultFileSystem&)> fault;
  };
  const Case cases[] = {
      {"ENOSPC", [](FaultFileSystem& f) { f.fail(FsCall::WriteAt, ENOSPC); }},
#ifdef EDQUOT
      {"EDQUOT", [](FaultFileSystem& f) { f.fail(FsCall::WriteAt, EDQUOT); }},
#endif
      {"EFBIG", [](FaultFileSystem& f) { f.fail(FsCall::WriteAt, EFBIG); }},
      {"nothing stored", [](FaultFileSystem& f) { f.short_write(0); }},
      {"rest not stored",
       [](FaultFileSystem& f) {
         // The first write stores 7 of the 20 bytes and the one for the other 13 stores nothing,
         // so a record cut in the middle also ends as a full disk.
         f.short_write(7);
         f.short_write(0, 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Channel 2 can be opened again for each case only because the error before it closed the
    // channel; a busy channel would raise 55.
    RecordFile& file = open("FULL.NDX");
    c.fault(files);
    EXPECT_EQ(error_of([&] {
                file.write_record(1);
                file.flush();
              }),
              err::kDiskFull);
    EXPECT_FALSE(channels.is_open(2));
    EXPECT_EQ(files.open_descriptors(), 0);
    files.clear_faults();
  }
}

TEST_F(RecordFiles, RefusedWriteKeepsTheChannelOpen) {
  struct Case {
    int os_error;
    int number;
  };
  const Case cases[] = {{EIO, 57},    {EROFS, 70},  {ETXTBSY, 70},
                        {EAGAIN, 70}, {EACCES, 75}, {EBADF, 75}};
  // Opened once for all cases: each refusal must leave this same file usable for the next.
  RecordFile& file = open("REFUSED.NDX");
  for (const auto& c : cases) {
    files.fail(FsCall::WriteAt, c.os_error);
    EXPECT_EQ(error_of([&] {
                file.write_record(1);
                file.flush();
              }),
              c.number)
        << c.os_error;
    EXPECT_TRUE(channels.is_open(2));
  }
  // With no fault pending, the same channel writes normally, and the refused attempts have added
  // nothing beyond the one record.
  file.write_record(1);
  file.flush();
  EXPECT_EQ(dir.read("REFUSED.NDX").size(), 20u);
}

TEST_F(RecordFiles, AccessRefusedFallsBackToWriteOnlyThenReadOnly) {
  dir.write("WO.NDX", "");
  files.fail(FsCall::Open, EACCES, 1, OpenMode::ReadWrite);
  RecordFile& write_only = open("WO.NDX", 20, 2);
  write_only.write_record(1);
  write_only.flush();
  // One open was refused for reading and writing, the second succeeded for writing only.
  EXPECT_EQ(files.calls(FsCall::Open), 2);
  EXPECT_EQ(dir.read("WO.NDX").size(), 20u);

  // Read-only is kept as the last resort; the system then refuses every write.
  dir.write("RO.NDX", "");
  files.fail(FsCall::Open, EACCES, 1, OpenMode::ReadWrite);
  files.fail(FsCall::Open, EPERM, 1, OpenMode::WriteOnly);
  // WO.NDX still holds channel 2, so this file needs another.
  RecordFile& read_only = open("RO.NDX", 20, 3);
  EXPECT_EQ(error_of([&] {
              read_only.write_record(1);
              read_only.flush();
            }),
            err::kPathFileAccessError);
  EXPECT_EQ(dir.read("RO.NDX"), "");
}

TEST_F(RecordFiles, ChannelChecksComeFirstInTheirOrder) {
  open("BUSY.NDX", 20, 2);
  const std::string good = dir.file("X.NDX");
  // The explicit length keeps the NUL inside the name; a plain literal would end at X.
  const std::string nul = dir.file(std::string("X\0Y", 3));
  struct Case {
    int channel;
    std::string name;
    int number;
  };
  // Cases with two things wrong show the order. Channel 2 is busy, yet an empty name gives 52 and
  // a NUL gives 64, so the busy check, 55, comes last.
  const Case cases[] = {
      {0, good, 52}, {256, good, 52}, {0, "", 52},   {2, "", 52},
      {3, nul, 64},  {2, nul, 64},    {2, good, 55},
  };
  const int opens = files.calls(FsCall::Open);
  for (const auto& c : cases) {
    EXPECT_EQ(open_error(c.name, c.channel), c.number) << c.channel << " " << c.name.size();
  }
  EXPECT_EQ(files.calls(FsCall::Open), opens);  // the file system was never asked
}

TEST_F(RecordFiles, OpenFailuresMapToTheirNumbers) {
  dir.write("PLAIN", "x");
  const std::string missing = dir.file("MISSING.NDX");
  const std::string existing = dir.file("PLAIN");
  struct Case {
    const char* what;
    std::string name;
    std::function<void(FaultFileSystem&)> fault;
    int number;
  };
  const auto none = [](FaultFileSystem&) {};
  const auto fail_open = [](int code, OpenMode mode) {
    // Captured by value, since the returned function runs after code and mode have gone out of
    // scope.
    return [=](FaultFileSystem& f) { f.fail(FsCall::Open, code, 1, mode); };
  };
  const auto refuse_all = [](int rw, int wo, int ro) {
    return [=](FaultFileSystem& f) {
      f.fail(FsCall::Open, rw, 1, OpenMode::ReadWrite);
      f.fail(FsCall::Open, wo, 1, OpenMode::WriteOnly);
      f.fail(FsCall::Open, ro, 1, OpenMode::ReadOnly);
    };
  };
  // Read-only is left working because the system lets a directory be opened that way; the refusal
  // must then come from a check on what was opened.
  const auto refuse_writing = [](FaultFileSystem& f) {
    f.fail(FsCall::Open, EACCES, 1, OpenMode::ReadWrite);
    f.fail(FsCall::Open, EACCES, 1, OpenMode::WriteOnly);
  };
  // Where the modes fail differently, the last failure does not decide: ETXTBSY twice and then
  // EACCES gives 70, not the 75 of EACCES alone.
  const Case cases[] = {
      {"missing directory", dir.file("NODIR/X.NDX"), none, 76},
      {"a file as directory", dir.file("PLAIN/X.NDX"), none, 76},
      {"directory full", missing, fail_open(ENOSPC, OpenMode::CreateNew), 67},
#ifdef EDQUOT
      {"quota full", missing, fail_open(EDQUOT, OpenMode::CreateNew), 67},
#endif
      {"create refused", missing, fail_open(EACCES, OpenMode::CreateNew), 75},
      {"create write-protected", missing, fail_open(EROFS, OpenMode::CreateNew), 70},
      {"every mode refused", existing, refuse_all(EACCES, EACCES, EACCES), 75},
      {"every mode locked", existing, refuse_all(ETXTBSY, ETXTBSY, EACCES), 70},
      {"write-protected", existing, refuse_all(EROFS, EROFS, EACCES), 70},
      {"no free handle", existing, fail_open(EMFILE, OpenMode::ReadWrite), 75},
      {"device failure", existing, fail_open(EIO, OpenMode::ReadWrite), 57},
      {"other refusal", existing, fail_open(ENXIO, OpenMode::ReadWrite), 75},
      {"name too long", dir.file(std::string(300, 'N')), none, 64},
      {"a directory", dir.path(), none, 75},
      {"a directory opened read-only", dir.path(), refuse_writing, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files.clear_faults();
    c.fault(files);
    EXPECT_EQ(open_error(c.name), c.number);
    EXPECT_FALSE(channels.is_open(2));
    EXPECT_EQ(files.open_descriptors(), 0);
  }
  EXPECT_EQ(dir.read("PLAIN"), "x");
}

TEST_F(RecordFiles, CloseFlushesAndChecksItsResults) {
  open("CLOSE.NDX").write_record(1);
  channels.close_channels({2});
  EXPECT_EQ(files.calls(FsCall::Sync), 1);
  EXPECT_FALSE(channels.is_open(2));
  EXPECT_EQ(files.open_descriptors(), 0);

  struct Case {
    FsCall call;
    int os_error;
    int number;
  };
  // The sync and the close can each be the first to report a lost write. Either way the number is
  // raised only after the channel and the descriptor are released.
  const Case cases[] = {{FsCall::Sync, EIO, 57},
                        {FsCall::Sync, ENOSPC, 61},
                        {FsCall::Close, EIO, 57},
                        {FsCall::Close, EFBIG, 61}};
  for (const auto& c : cases) {
    open("CLOSE.NDX");
    files.fail(c.call, c.os_error);
    EXPECT_EQ(error_of([&] { channels.close_channels({2}); }), c.number) << c.os_error;
    EXPECT_FALSE(channels.is_open(2));
    EXPECT_EQ(files.open_descriptors(), 0);
  }
}

TEST_F(RecordFiles, QuietCloseNeverRaises) {
  open("A.NDX", 20, 2);
  open("B.LSF", 16, 3);
  files.fail_always(FsCall::Close, EIO);
  EXPECT_NO_THROW(channels.close_quietly());
  EXPECT_EQ(files.open_descriptors(), 0);
  // A normal close syncs even when no record was written, as the cases above show; the quiet one
  // leaves the sync out.
  EXPECT_EQ(files.calls(FsCall::Sync), 0);
}

// The last byte of a record must lie within 32 bits. A write that stores nothing shows where
// a record number that passes was aimed, without growing the file.
TEST_F(RecordFiles, RecordNumberBounds) {
  struct Case {
    std::size_t length;
    std::int64_t n;
    int number;  // 0: the write goes out at (n - 1) x length
  };
  // The extreme values would overflow 64 bits in (n - 1) x length, so they must be refused before
  // that product is relied on. At length 20, record 214748365 would end at byte 4294967299, past
  // the last 32-bit offset, 4294967295.
  const Case cases[] = {
      {20, 0, 63},
      {20, -1, 63},
      {20, std::numeric_limits<std::int64_t>::min(), 63},
      {20, std::numeric_limits<std::int64_t>::max(), 63},
      {20, 214748364, 0},  // last byte 0xFFFFFFEF
      {20, 214748365, 63},
      {16, 268435456, 0},  // last byte 0xFFFFFFFF
      {16, 268435457, 63},
      {8, 536870912, 0},
      {8, 536870913, 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    RecordFile& file = open("BOUNDS", c.length);
    files.short_write(0);
    const auto writes = files.writes().size();
    if (c.number == 0) {
      EXPECT_EQ(error_of([&] {
                  file.write_record(c.n);
                  file.flush();
                }),
                err::kDiskFull);
      ASSERT_EQ(files.writes().size(), writes + 1);
      EXPECT_EQ(files.writes().back().offset, static_cast<std::uint64_t>(c.n - 1) * c.length);
    } else {
      // The number is refused by write_record itself, with no flush needed and no write issued.
      EXPECT_EQ(error_of([&] { file.write_record(c.n); }), c.number);
      EXPECT_EQ(files.writes().size(), writes);
      // A refused number leaves the channel open, whereas the full disk in the other branch has
      // already closed it.
      channels.close_channels();
    }
    files.clear_faults();
  }
  EXPECT_EQ(dir.read("BOUNDS"), "");
}

TEST(RecordNumber, RoundsHalvesToEvenIntoA32BitInteger) {
  struct Case {
    double value;
    std::int64_t n;  // -1: error 63
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The range is tested after rounding: 2147483647.5 goes to the even 2147483648 and is refused,
  // while -2147483648.5 goes to -2147483648 and passes. Zero and negative results pass here;
  // write_record is what refuses them.
  const Case cases[] = {
      {1.0, 1},
      {6.0, 6},
      {2.5, 2},
      {3.5, 4},
      {2.4999999, 2},
      {2.5000001, 3},
      {-0.5, 0},
      {-1.5, -2},
      {16777216.0, 16777216},
      {2147483647.0, 2147483647},
      {2147483647.4, 2147483647},
      {2147483647.5, -1},
      {-2147483648.5, -2147483648},
      {-2147483649.0, -1},
      {inf, -1},
      {-inf, -1},
      {std::nan(""), -1},
  };
  for (const auto& c : cases) {
    if (c.n == -1) {
      EXPECT_EQ(error_of([&] { record_number(c.value); }), err::kBadRecordNumber) << c.value;
    } else {
      EXPECT_EQ(record_number(c.value), c.n) << c.value;
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define MAPDB_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested because a preprocessor without __has_feature could not parse it in the same
// condition as defined.
#define MAPDB_UNDER_ASAN 1
#endif
#endif

TEST_F(RecordFiles, BufferThatCannotBeHadIs7) {
#ifdef MAPDB_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer ends the program instead of failing the allocation";
#else
  // A buffer beyond any machine's memory; a 32-bit address space has no such size that a
  // vector may still be asked for.
  if constexpr (sizeof(std::size_t) < 8)
    GTEST_SKIP() << "no size beyond the memory of a 32-bit process";
  // The shift is done in 64 bits, as size_t may be narrower. The size is 2^50 bytes, and the
  // failed open must leave neither a channel nor a descriptor behind.
  const auto huge = static_cast<std::size_t>(std::uint64_t{1} << 50);
  EXPECT_EQ(error_of([&] { open("HUGE", huge); }), err::kOutOfMemory);
  EXPECT_FALSE(channels.is_open(2));
  EXPECT_EQ(files.open_descriptors(), 0);
#endif
}

// What the record files rely on in the system's file seam.
TEST(PosixFileSystem, CreatesWithoutTruncatingAndKeepsNulBytesAway) {
  TempDir dir;
  FileSystem& fs = posix_file_system();
  dir.write("KEEP", "data");
  try {
    fs.open(dir.file("KEEP"), OpenMode::CreateNew);
    ADD_FAILURE() << "an existing file was opened for creation";
  } catch (const OsError& error) {
    EXPECT_EQ(error.code, EEXIST);
  }
  EXPECT_EQ(dir.read("KEEP"), "data");

  try {
    fs.open(dir.file(std::string("NEW\0X", 5)), OpenMode::CreateNew);
    ADD_FAILURE() << "a name with a NUL byte reached the system";
  } catch (const OsError& error) {
    EXPECT_EQ(error.code, EINVAL);
  }
  // Had the name been cut at its NUL, a file called NEW would now exist and this read would
  // succeed.
  EXPECT_THROW(dir.read("NEW"), std::runtime_error);

  EXPECT_TRUE(fs.directory_exists(""));
  EXPECT_TRUE(fs.directory_exists(dir.path()));
  EXPECT_FALSE(fs.directory_exists(dir.file("KEEP")));
  EXPECT_FALSE(fs.directory_exists(dir.file("NONE")));

  const int fd = fs.open(dir.file("KEEP"), OpenMode::ReadOnly);
  char buffer[8] = {};
  // The buffer is larger than the file, so the first read returns the 4 bytes there are and the
  // next returns 0 for the end.
  EXPECT_EQ(fs.read(fd, buffer, sizeof buffer), 4u);
  EXPECT_EQ(std::string(buffer, 4), "data");
  EXPECT_EQ(fs.read(fd, buffer, sizeof buffer), 0u);
  EXPECT_FALSE(fs.is_directory(fd));
  fs.close(fd);
}

}  // namespace
}  // namespace mapdb
