// The file object's write-behind: writes at consecutive positions gathered into one, a write
// inside the gathered range taken into it, any other write flushing first, and what a failed
// flush leaves behind.

#include "services/files/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "tests/support/error_of.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// Files live in a real temporary directory, reached through a file system that records the writes
// it receives and can make chosen calls fail. Tests can therefore compare what was sent with what
// was stored.
struct Files : ::testing::Test {
  TempDir dir;
  FaultFileSystem files;

  // write_behind is the number of bytes that may be gathered before they have to go out.
  std::unique_ptr<File> open(std::size_t write_behind) {
    auto file = File::open_record(files, dir.file("F"));
    file->set_write_behind(write_behind);
    return file;
  }
};

TEST_F(Files, ConsecutiveWritesGoOutAsOneAndAWriteInsideTheRangeJoinsIt) {
  auto file = open(64);
  file->write_at("aaaa", 4, 0);
  file->write_at("bbbb", 4, 4);
  // Bytes 0 to 7 are gathered as "aaaabbbb"; this write replaces bytes 2 and 3, giving "aaccbbbb"
  // without a write of its own.
  file->write_at("cc", 2, 2);  // inside the gathered range: replaces those bytes
  EXPECT_TRUE(files.writes().empty());
  file->write_at("dddd", 4, 100);  // elsewhere: what is gathered goes out first
  ASSERT_EQ(files.writes().size(), 1u);
  EXPECT_EQ(files.writes()[0].offset, 0u);
  EXPECT_EQ(files.writes()[0].size, 8u);
  EXPECT_EQ(dir.read("F"), "aaccbbbb");
  // Closing sends the gathered "dddd" as the second write and syncs once.
  file->close();
  ASSERT_EQ(files.writes().size(), 2u);
  EXPECT_EQ(dir.read("F").substr(100), "dddd");
  EXPECT_EQ(files.calls(FsCall::Sync), 1);
}

TEST_F(Files, AFullRangeIsWrittenBeforeTheNextWriteJoins) {
  auto file = open(8);
  // With room for 8 bytes, two pieces fill the range and the third pushes it out: the writes are 8
  // bytes at 0, 8 at 8, and the last 4 at 16 from the flush.
  for (int i = 0; i < 5; ++i) file->write_at("0123", 4, 4 * static_cast<std::uint64_t>(i));
  file->flush();
  ASSERT_EQ(files.writes().size(), 3u);
  EXPECT_EQ(files.writes()[1].offset, 8u);
  EXPECT_EQ(files.writes()[2].size, 4u);
  EXPECT_EQ(dir.read("F"), "01230123012301230123");
}

TEST_F(Files, AFlushWritesOnlyWhatLiesBeforeItsLimit) {
  auto file = open(64);
  file->write_at("abcdefgh", 8, 0);
  // The bytes from the limit on, "gh", are discarded rather than kept for a later flush.
  file->flush(6);
  EXPECT_EQ(dir.read("F"), "abcdef");
  EXPECT_FALSE(file->has_pending());
}

TEST_F(Files, AFailedFlushTellsTheFirstByteNotStoredAndDropsTheRest) {
  struct Case {
    const char* what;
    std::function<void(FaultFileSystem&)> fault;
    int number;
    std::uint64_t unstored;
    bool full;
  };
  const Case cases[] = {
      {"ENOSPC", [](FaultFileSystem& f) { f.fail(FsCall::WriteAt, ENOSPC); }, 61, 0, true},
      {"EIO", [](FaultFileSystem& f) { f.fail(FsCall::WriteAt, EIO); }, 57, 0, false},
      {"rest refused",
       [](FaultFileSystem& f) {
         // The first write stores 5 of the 10 bytes and the second, for the rest, is refused, so
         // byte 5 is the first one not stored.
         f.short_write(5);
         f.fail(FsCall::WriteAt, EFBIG, 2);
       },
       61, 5, true},
      {"nothing stored after a part",
       [](FaultFileSystem& f) {
         // A write that stores 0 bytes without an errno counts as a full disk, which also keeps
         // the flush from retrying forever.
         f.short_write(3);
         f.short_write(0, 2);
       },
       61, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir fresh;
    auto file = File::open_record(files, fresh.file("F"));
    file->set_write_behind(64);
    file->write_at("0123456789", 10, 0);
    // The fault is set after opening and gathering, so it strikes the flush. The file system
    // object is shared by the cases, hence clear_faults before the close.
    c.fault(files);
    EXPECT_EQ(error_of([&] { file->flush(); }), c.number);
    EXPECT_EQ(file->first_unstored(), c.unstored);
    EXPECT_EQ(file->met_full_disk(), c.full);
    EXPECT_FALSE(file->has_pending());
    EXPECT_EQ(fresh.read("F"), std::string("0123456789").substr(0, c.unstored));
    files.clear_faults();
    // Nothing of the dropped bytes comes back at close.
    file->close();
    EXPECT_EQ(fresh.read("F").size(), c.unstored);
  }
}

}  // namespace
}  // namespace mapdb
