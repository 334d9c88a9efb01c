/*
 * Checks the exact bytes MapDatabase puts into its index and coordinate files, the order of its
 * writes, and what is left when one fails. The fixture opens data bases in a temporary directory
 * through a file system that logs writes, counts calls and fails on demand. Records are gathered
 * in a buffer per file and reach the disk at close or at write_out_points, so file contents are
 * compared after one of these, and the call counts show that nothing went out earlier. Index
 * records are 20 bytes long; coordinate records are 16 bytes in a geographic data base and 8 in a
 * planar one.
 */
#include "mapdb/map_database.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "services/errors/runtime_error.h"
#include "services/files/channels.h"
#include "services/files/forwarding_file_system.h"
#include "tests/support/error_of.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using testing::FaultFileSystem;
using testing::FsCall;
using testing::TempDir;

using testing::error_of;
using testing::hex;

const CornerTable kSheet = {
    {{35.0, -118.125}, {34.875, -118.125}, {34.875, -118.0}, {35.0, -118.0}}};
const CornerTable kPlane = {{{0.0, 100.0}, {0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}}};

// Members are destroyed in reverse order, so channels goes first, while the file system and the
// directory under it still exist.
struct MapDatabases : ::testing::Test {
  TempDir dir;
  FaultFileSystem files;
  Channels channels;

  // Each data base opened here uses the fixture's one set of channels and the same two file names.
  // A test therefore closes one before it opens the next, and a later one writes over the files of
  // the earlier.
  MapDatabase open(MapVariant variant) {
    MapDatabase database(channels, files, variant);
    database.open(dir.file("MAP.NDX"), dir.file("MAP.LSF"));
    return database;
  }
  // Reads the file on disk, so records still waiting in a buffer do not show here.
  std::string index() const { return dir.read("MAP.NDX"); }
  // Writes out what the header left in both files' buffers: a write-out of no points.
  static void write_out_header(MapDatabase& database) {
    // The call needs both results, but with no points to store they say nothing, so they are
    // dropped.
    std::uint64_t stored = 0;
    bool index_failed = false;
    database.write_out_points({1, 6, 0}, stored, index_failed);
  }
  std::string coordinates() const { return dir.read("MAP.LSF"); }
};

TEST_F(MapDatabases, NewGeographicDataBaseWithoutPoints) {
  MapDatabase database = open(MapVariant::Geographic);
  // The three numbers are the point count, the header's coordinate records (the title and four
  // corners) and the last coordinate record in use. Without points the last two are equal.
  database.write_header({0, 5, 5}, "TEST MAP        ", kSheet);
  database.write_header({0, 5, 5}, "TEST MAP        ", kSheet);  // the end of the run
  database.close();

  // Count 0, then 5.0 twice: 00 00 20 83 is 1.25 * 2^2. The fourth field is 0 because no point has
  // been written yet.
  EXPECT_EQ(index(), hex("00 00 00 00  00 00 20 83  00 00 20 83  00 00 00 00  00 00 00 00"));
  EXPECT_EQ(coordinates(), "TEST MAP        " +
                               // north-west, south-west, south-east, north-east
                               hex("00 00 00 00 00 00 0C 86  00 00 00 00 00 40 EC 87"
                                   "00 00 00 00 00 80 0B 86  00 00 00 00 00 40 EC 87"
                                   "00 00 00 00 00 80 0B 86  00 00 00 00 00 00 EC 87"
                                   "00 00 00 00 00 00 0C 86  00 00 00 00 00 00 EC 87"));
  EXPECT_EQ(files.calls(FsCall::Sync), 2);
  EXPECT_FALSE(database.is_open());
}

TEST_F(MapDatabases, HeaderWritesIndexRecordThenCoordinateRecordsInOrder) {
  MapDatabase database = open(MapVariant::Planar);
  database.write_header({0, 5, 5}, "XY MAP  ", kPlane);
  // The records are gathered per file and written out in the header's order.
  EXPECT_TRUE(files.writes().empty());
  database.close();
  const auto& writes = files.writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].offset, 0u);
  EXPECT_EQ(writes[0].size, 20u);
  // Both writes start at offset 0, so only the descriptors show that they go to different files.
  EXPECT_NE(writes[1].fd, writes[0].fd);
  EXPECT_EQ(writes[1].offset, 0u);
  // The title and the four corners are five records of 8 bytes, gathered into a single write of
  // 40.
  EXPECT_EQ(writes[1].size, 5 * 8u);
}

TEST_F(MapDatabases, PlanarDataBaseWithTwoPoints) {
  MapDatabase database = open(MapVariant::Planar);
  database.write_header({0, 5, 5}, "XY MAP  ", kPlane);
  database.write_point(1, 6, 1.0, -1.0, 3, 7);
  database.write_point(2, 7, 5.0, 123.0, 3, 9);
  // This replaces the first header at the start of both files, although the two points were placed
  // after it.
  database.write_header({2, 5, 7}, "XY MAP  ", kPlane);
  database.close();

  // The header's fourth field is 9.0 (00 00 10 84), the identifier of the last point written;
  // write_header is not given it. Each point record holds its coordinate record twice, as first
  // and last, then the code, the identifier and a zero.
  EXPECT_EQ(index(), hex("00 00 00 82  00 00 20 83  00 00 60 83  00 00 10 84  00 00 00 00"
                         "00 00 40 83  00 00 40 83  00 00 40 82  00 00 60 83  00 00 00 00"
                         "00 00 60 83  00 00 60 83  00 00 40 82  00 00 10 84  00 00 00 00"));
  EXPECT_EQ(coordinates(), "XY MAP  " +
                               // upper left, lower left, lower right, upper right
                               hex("00 00 00 00  00 00 48 87"
                                   "00 00 00 00  00 00 00 00"
                                   "00 00 48 87  00 00 00 00"
                                   "00 00 48 87  00 00 48 87"
                                   "00 00 00 81  00 00 80 81"
                                   "00 00 20 83  00 00 76 87"));
}

TEST_F(MapDatabases, WritingOverALargerDataBaseKeepsItsLengthAndLaterRecords) {
  auto fill = [&](int points, float first_id) {
    MapDatabase database = open(MapVariant::Geographic);
    database.write_header({0, 5, 5}, "OLD MAP         ", kSheet);
    for (int k = 1; k <= points; ++k) {
      const float record = 5.0f + static_cast<float>(k);
      // Makes the coordinates of the two runs differ: point 1 has latitude 30 + 1001/64 =
      // 45.640625 in the first and 30 + 7/64 = 30.109375 in the second. Otherwise the check that
      // records were replaced could not tell old from new.
      const double step = (first_id + k) / 64.0;
      database.write_point(static_cast<float>(k), record, 30.0 + step, -100.0 - step, 1,
                           first_id + static_cast<float>(k));
    }
    const auto count = static_cast<float>(points);
    database.write_header({count, 5, 5 + count}, "NEW MAP         ", kSheet);
    database.close();
  };
  fill(100, 1000);
  const std::string old_index = index();
  const std::string old_coordinates = coordinates();
  // One header record and 100 points in the index file; five header records and 100 points in the
  // coordinate file.
  ASSERT_EQ(old_index.size(), 101u * 20);
  ASSERT_EQ(old_coordinates.size(), 105u * 16);

  fill(3, 6);  // identifiers 7, 8, 9
  const std::string new_index = index();
  const std::string new_coordinates = coordinates();
  ASSERT_EQ(new_index.size(), old_index.size());
  ASSERT_EQ(new_coordinates.size(), old_coordinates.size());
  EXPECT_EQ(new_index.substr(0, 20),
            hex("00 00 40 82  00 00 20 83  00 00 00 84  00 00 10 84  00 00 00 00"));
  // Bytes 20 to 79 are index records 2 to 4, the three new points. In the coordinate file they are
  // records 6 to 8, bytes 80 to 127.
  EXPECT_NE(new_index.substr(20, 60), old_index.substr(20, 60));
  EXPECT_EQ(new_index.substr(80), old_index.substr(80));  // index records 5 to 101
  EXPECT_NE(new_coordinates.substr(80, 48), old_coordinates.substr(80, 48));
  EXPECT_EQ(new_coordinates.substr(128), old_coordinates.substr(128));  // records 9 to 105
}

TEST_F(MapDatabases, TitleFillsItsRecordExactly) {
  struct Case {
    MapVariant variant;
    std::string title;
    std::string record;
  };
  const Case cases[] = {
      {MapVariant::Geographic, std::string(16, ' '), std::string(16, ' ')},
      {MapVariant::Planar, "ABCDEFGH", "ABCDEFGH"},
      {MapVariant::Planar, "AB", "AB      "},
      {MapVariant::Geographic, "A TITLE LONGER THAN SIXTEEN", "A TITLE LONGER T"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    MapDatabase database = open(c.variant);
    database.write_header({0, 5, 5}, c.title, c.variant == MapVariant::Planar ? kPlane : kSheet);
    database.close();
    // Only the start is compared: all cases write to the same two files, which keep the greater
    // length of an earlier geographic case.
    EXPECT_EQ(coordinates().substr(0, c.record.size()), c.record);
  }
}

TEST_F(MapDatabases, WriteOnADataBaseNeverOpenedIs5BeforeAnyWrite) {
  MapDatabase database(channels, files, MapVariant::Geographic);
  EXPECT_FALSE(database.is_open());
  EXPECT_EQ(error_of([&] {
              database.write_header({0, 5, 5}, std::string(16, ' '), kSheet);
            }),
            err::kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { database.write_point(1, 6, 1.0, 2.0, 1, 1); }),
            err::kIllegalFunctionCall);
  EXPECT_EQ(files.calls(FsCall::Open), 0);
  EXPECT_EQ(files.calls(FsCall::WriteAt), 0);
}

TEST_F(MapDatabases, IndexStaysOpenWhenTheCoordinateFileFails) {
  MapDatabase database(channels, files, MapVariant::Planar);
  dir.write("MAP.NDX", "");
  dir.write("MAP.LSF", "");
  files.fail(FsCall::Open, EIO, 2);  // the coordinate file's open
  EXPECT_EQ(error_of([&] { database.open(dir.file("MAP.NDX"), dir.file("MAP.LSF")); }),
            err::kDeviceIoError);
  EXPECT_TRUE(channels.is_open(kIndexChannel));
  EXPECT_FALSE(channels.is_open(kCoordinateChannel));
  // Both channels must be open for the data base to count as open; the index channel alone is not
  // enough.
  EXPECT_FALSE(database.is_open());

  // The data base is not open as a whole: nothing is written to the index file either.
  EXPECT_EQ(error_of([&] {
              database.write_header({0, 5, 5}, "XY MAP  ", kPlane);
            }),
            err::kIllegalFunctionCall);
  EXPECT_EQ(error_of([&] { database.write_point(1, 6, 1.0, 2.0, 1, 1); }),
            err::kIllegalFunctionCall);
  EXPECT_EQ(files.calls(FsCall::WriteAt), 0);
}

// Another writer removes the index file between this writer's open of it and the open that
// takes the lock, which then creates and locks a new file: the writer must not go on writing
// to the one removed.
TEST_F(MapDatabases, AnIndexFileReplacedBeforeItsLockIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "a file open here keeps its name on Windows until it is closed: it cannot be "
                  "replaced between the two opens";
#else
  struct RemovingBeforeTheLock final : ForwardingFileSystem {
    using ForwardingFileSystem::ForwardingFileSystem;
    int open(const std::string& name, OpenMode mode) override {
      // Only index files are counted, since the name is tested before the counter moves. At the
      // second open the file goes away just before the call is passed on, so that open meets a
      // name without a file.
      if (name.ends_with(".NDX") && ++index_opens == 2) std::remove(name.c_str());
      return ForwardingFileSystem::open(name, mode);
    }
    int index_opens = 0;
  } replacing(posix_file_system());
  dir.write("MAP.NDX", "");
  MapDatabase database(channels, replacing, MapVariant::Planar);
  EXPECT_EQ(error_of([&] { database.open(dir.file("MAP.NDX"), dir.file("MAP.LSF")); }),
            err::kPermissionDenied);
  // The failed open may leave a channel in use, and the next data base needs the same channels.
  database.close_quietly();

  // Without a change in between the same opens take the lock.
  MapDatabase unchanged(channels, posix_file_system(), MapVariant::Planar);
  unchanged.open(dir.file("MAP.NDX"), dir.file("MAP.LSF"));
  EXPECT_TRUE(unchanged.is_open());
  unchanged.close();
#endif
}

TEST_F(MapDatabases, ValuesTooLargeForTheFileAre6AndWriteNothing) {
  MapDatabase geographic = open(MapVariant::Geographic);
  // The largest exponent byte, 0xFF, stands for 2^126, so values in the file stay below 2^127. A
  // double holds 2^127 easily, but the file's 8-byte real has the same exponent range as its
  // 4-byte one.
  EXPECT_EQ(error_of([&] { geographic.write_point(1, 6, 0x1p127, 0.0, 1, 1); }), err::kOverflow);
  geographic.close();
  EXPECT_EQ(files.calls(FsCall::WriteAt), 0);

  MapDatabase planar = open(MapVariant::Planar);
  // A float can hold 2e38, but the limit of the file is about 1.7e38, so fitting into a float is
  // not enough.
  EXPECT_EQ(error_of([&] { planar.write_point(1, 6, 2e38, 0.0, 1, 1); }), err::kOverflow);
  EXPECT_EQ(error_of([&] { planar.write_point(1, 6, 0.0, 1e300, 1, 1); }), err::kOverflow);
  // The coordinate record comes first and is placed; the index record is not.
  EXPECT_EQ(error_of([&] { planar.write_point(1, 6, 0.0, 0.0, 1, 2e38f); }), err::kOverflow);
  // Checked while the data base is still open: the coordinate record placed by the last call is
  // waiting in its buffer and has not been written.
  EXPECT_EQ(files.calls(FsCall::WriteAt), 0);
}

TEST_F(MapDatabases, AWriteOutStoresNoIndexRecordWhoseCoordinateRecordFailed) {
  MapDatabase database = open(MapVariant::Planar);
  database.write_header({0, 5, 5}, "XY MAP  ", kPlane);
  // Gets the header onto the disk before the faults are set; otherwise its own writes would use
  // them up and the points would be stored undisturbed.
  write_out_header(database);
  for (int k = 1; k <= 3; ++k) {
    const auto record = static_cast<float>(5 + k);
    database.write_point(static_cast<float>(k), record, k, -k, 1, static_cast<float>(k));
  }
  // The gathered coordinate records go out first; the file takes the first and refuses the
  // rest. Only the first point's index record may follow them.
  files.short_write(8);
  files.fail(FsCall::WriteAt, EIO, 2);
  std::uint64_t stored = 0;
  // Starts as true so that the check below proves the call sets it to false: it was the coordinate
  // file that failed, not the index file.
  bool index_failed = true;
  EXPECT_EQ(error_of([&] {
              database.write_out_points({1, 6, 3}, stored, index_failed);
            }),
            err::kDeviceIoError);
  EXPECT_EQ(stored, 1u);
  EXPECT_FALSE(index_failed);
  // The header's five records and point 1 in the coordinate file; the header and point 1 in the
  // index file.
  EXPECT_EQ(coordinates().size(), 6 * 8u);
  EXPECT_EQ(index().size(), 2 * 20u) << "an index record names a coordinate record not stored";
}

TEST_F(MapDatabases, IndexRecordNumberIsComputedAsA4ByteReal) {
  MapDatabase database = open(MapVariant::Planar);
  // 2^24 + 1 is not a 4-byte real: the record is 2^24. A write that stores nothing shows
  // where it was aimed without growing the file; the index file is written out first.
  database.write_point(16777216.0f, 6, 1.0, 2.0, 1, 1);
  files.short_write(0);
  EXPECT_EQ(error_of([&] { database.close(); }), err::kDiskFull);
  ASSERT_EQ(files.writes().size(), 1u);
  // Point n belongs in index record n + 1, which here rounds back to 16,777,216, and record r
  // starts at byte (r - 1) * 20. That gives 335,544,300; whole-number arithmetic would aim 20
  // bytes further on.
  EXPECT_EQ(files.writes()[0].offset, (16777216ull - 1) * 20);
}

}  // namespace
}  // namespace mapdb
