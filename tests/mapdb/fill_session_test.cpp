#include "mapdb/fill_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <utility>

#include "mapdb/database_name.h"
#include "services/errors/runtime_error.h"
#include "services/files/channels.h"
#include "services/files/file.h"
#include "services/services.h"
#include "tests/support/error_of.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/scripted_face.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using testing::error_of;
using testing::FaultFileSystem;
using testing::FsCall;
using testing::KeyConsole;
using testing::record_hex;
using testing::StringTerminalIo;
using testing::TempDir;

struct Fill : ::testing::Test {
  KeyConsole keys;
  FaultFileSystem files;
  StringTerminalIo io;
  Services services{keys.console, files, io, "XYMAPDB "};
  TempDir dir;
  FillSession fill{services, MapVariant::Planar};
  DatabaseName names{dir.file("DB"), dir.file("DB.NDX"), dir.file("DB.LSF")};
};

TEST_F(Fill, RecordNumbersStayExact) {
  fill.open(names);
  fill.start("TITLE   ", CornerTable{});
  fill.set_counters({16777210.0f, 5.0f, 16777215.0f});
  fill.append_point(1, 2, 3, 4);  // coordinate record 16,777,216: the last exact one
  EXPECT_EQ(fill.counters().last_coordinate_record, 16777216.0f);
  const std::size_t writes = files.writes().size();
  EXPECT_EQ(error_of([&] { fill.append_point(1, 2, 3, 5); }), 6);
  EXPECT_EQ(files.writes().size(), writes) << "nothing of the refused point is written";
  EXPECT_EQ(fill.counters().point_count, 16777211.0f);
}

TEST_F(Fill, FailureAfterTheFirstHeaderWritesTheCountsOfCompletePoints) {
  fill.open(names);
  fill.start("TITLE   ", CornerTable{});
  fill.append_point(1, 2, 3, 7);
  fill.append_point(1, 2, 3, 9);
  // The coordinate records go out first, then the index records in one write that stores
  // the first point's record and fails on the second: only the first point counts, and the
  // header carries the identifier of the record that failed, as the record buffer did.
  files.short_write(20, 2);
  files.fail(FsCall::WriteAt, EIO, 3);
  EXPECT_EQ(error_of([&] { fill.checkpoint(); }), 57);
  EXPECT_FALSE(fill.finish_after_failure());
  EXPECT_FALSE(services.channels.is_open(2));
  EXPECT_FALSE(services.channels.is_open(3));
  EXPECT_EQ(record_hex(dir.read("DB.NDX"), 20, 1),
            "00 00 00 81 00 00 20 83 00 00 40 83 00 00 10 84 00 00 00 00");
}

TEST_F(Fill, FailureAfterTheFinalHeaderIsSetStoresItsTitleAndCorners) {
  // A writer that knows its title and corners only after the points (the GDAL driver) sets
  // them late; a run that fails then still leaves them in the data base.
  fill.open(names);
  fill.start("FIRST   ", CornerTable{});
  fill.append_point(1, 2, 3, 7);
  fill.set_final_header("FINAL   ", CornerTable{{{0.0, 2.0}, {0.0, 0.0}, {2.0, 0.0}, {2.0, 2.0}}});
  files.fail(FsCall::WriteAt, EIO);  // the point's coordinate record
  EXPECT_EQ(error_of([&] { fill.checkpoint(); }), 57);
  EXPECT_FALSE(fill.finish_after_failure());
  const std::string coordinates = dir.read("DB.LSF");
  EXPECT_EQ(coordinates.substr(0, 8), "FINAL   ");
  EXPECT_EQ(record_hex(coordinates, 8, 2), "00 00 00 00 00 00 00 82");
  EXPECT_EQ(record_hex(coordinates, 8, 4), "00 00 00 82 00 00 00 00");
}

TEST_F(Fill, FailureBeforeTheFirstHeaderClosesWithoutWriting) {
  fill.open(names);
  fill.finish_after_failure();
  EXPECT_EQ(dir.read("DB.NDX"), "");
  EXPECT_EQ(dir.read("DB.LSF"), "");
  EXPECT_EQ(files.open_descriptors(), 0);
}

TEST_F(Fill, FinishWithNoDataBaseOpenIsError5) {
  EXPECT_EQ(error_of([&] { fill.finish(); }), 5);
  EXPECT_EQ(error_of([&] { fill.append_point(1, 2, 3, 4); }), 5);
}

TEST_F(Fill, OpeningASecondDataBaseFinishesTheFirst) {
  fill.open(names);
  fill.start("FIRST   ", CornerTable{});
  fill.append_point(1, 2, 3, 7);
  DatabaseName second{dir.file("TWO"), dir.file("TWO.NDX"), dir.file("TWO.LSF")};
  fill.open(second);
  EXPECT_EQ(record_hex(dir.read("DB.NDX"), 20, 1),
            "00 00 00 81 00 00 20 83 00 00 40 83 00 00 60 83 00 00 00 00");
  fill.start("SECOND  ", CornerTable{});
  EXPECT_EQ(fill.counters().point_count, 0.0f);
  fill.finish();
  EXPECT_EQ(record_hex(dir.read("TWO.NDX"), 20, 1),
            "00 00 00 00 00 00 20 83 00 00 20 83 00 00 00 00 00 00 00 00");
}

// One writer at a time: a second writer of the data base is refused (70) before it writes
// anything, until the first has closed its files, however the first run ends.
TEST_F(Fill, ASecondWriterIsRefusedUntilTheFirstClosesTheDataBase) {
  const std::pair<const char*, std::function<void()>> ends[] = {
      {"finish", [&] { fill.finish(); }},
      {"finish after a failure", [&] { fill.finish_after_failure(); }},
  };
  for (const auto& [how, end] : ends) {
    SCOPED_TRACE(how);
    fill.open(names);
    fill.start("FIRST   ", CornerTable{});
    fill.append_point(1, 2, 3, 7);
    // The existence probe opens and closes the index file: the lock stays.
    File::open_input(files, names.index_file).reset();
    const DatabaseName partial{names.index_file, dir.file("DB.NDX.part"), dir.file("DB.LSF.part")};
    for (const std::string& locked : {std::string(), names.index_file}) {
      Channels channels;
      FillSession second(channels, files, MapVariant::Planar);
      const std::size_t writes = files.writes().size();
      EXPECT_EQ(error_of([&] { second.open(locked.empty() ? names : partial, locked); }), 70);
      EXPECT_EQ(files.writes().size(), writes) << "the refused writer writes nothing";
      EXPECT_FALSE(channels.is_open(3)) << "nor opens the coordinate file";
    }
    end();
    EXPECT_EQ(record_hex(dir.read("DB.NDX"), 20, 1),
              "00 00 00 81 00 00 20 83 00 00 40 83 00 00 60 83 00 00 00 00");
    Channels channels;
    FillSession second(channels, files, MapVariant::Planar);
    EXPECT_EQ(error_of([&] { second.open(names); }), 0);
    second.finish_after_failure();
  }
}

// The data base a writer fills new files for is locked only when it exists, and never made.
TEST_F(Fill, ALockedDataBaseThatDoesNotExistIsNotMade) {
  const DatabaseName partial{names.index_file, dir.file("DB.NDX.part"), dir.file("DB.LSF.part")};
  fill.open(partial, names.index_file);
  fill.finish_after_failure();
  EXPECT_THROW(dir.read("DB.NDX"), std::runtime_error);
}

// A file system that takes no locks is written unlocked; a lock held elsewhere is 70.
TEST_F(Fill, LockRefusalsOfTheFileSystem) {
  const std::pair<int, int> cases[] = {{ENOLCK, 0}, {EOPNOTSUPP, 0}, {EWOULDBLOCK, 70}};
  for (const auto& [code, number] : cases) {
    SCOPED_TRACE(code);
    files.fail(FsCall::Lock, code);
    EXPECT_EQ(error_of([&] { fill.open(names); }), number);
    fill.finish_after_failure();
    EXPECT_EQ(files.open_descriptors(), 0);
  }
}

}  // namespace
}  // namespace mapdb
