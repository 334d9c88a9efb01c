#pragma once
// The map data base: the index file <name>.NDX (20-byte records) on channel 2 and the
// coordinate file <name>.LSF (16-byte geographic or 8-byte planar records) on channel 3.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace mapdb {

class Channels;
class File;
class FileSystem;
class RecordFile;

enum class MapVariant { Geographic, Planar };

inline constexpr int kIndexChannel = 2;
inline constexpr int kCoordinateChannel = 3;
inline constexpr std::size_t kIndexRecordLength = 20;

std::size_t coordinate_record_length(MapVariant variant) noexcept;  // 16 or 8
std::size_t title_length(MapVariant variant) noexcept;              // 16 or 8

struct DatabaseCounters {
  float point_count = 0.0f;
  float header_record_count = 5.0f;
  float last_coordinate_record = 5.0f;
};

// Four rows of a coordinate pair. Geographic: north-west, south-west, south-east, north-east
// as (latitude, longitude). Planar: upper left, lower left, lower right, upper right as
// (X, Y), each a 4-byte real held here exactly as a double.
using CornerTable = std::array<std::pair<double, double>, 4>;
// The name of a row of the corner table: "north-west" ... "north-east", "upper left" ...
// "upper right".
const char* corner_name(MapVariant variant, int row) noexcept;

// Points whose records wait, gathered, to be written out together: `count` points from the
// point with that ordinal, whose coordinate records start at that record number.
struct PendingPoints {
  std::uint64_t first_ordinal = 1;
  std::uint64_t first_coordinate_record = 6;
  std::uint64_t count = 0;
};

class MapDatabase {
 public:
  MapDatabase(Channels& channels, FileSystem& file_system, MapVariant variant);

  MapVariant variant() const noexcept { return variant_; }
  bool is_open() const noexcept;

  // Opens both files for one writer: the index file, its writer's lock (70 when another
  // writer holds it), then the coordinate file. A writer that fills new files to put in place
  // of a data base names that data base's index file as `locked_index`: it is locked instead,
  // when it exists.
  void open(const std::string& index_name, const std::string& coordinate_name,
            const std::string& locked_index = {});
  // Index record 1, then coordinate records 1 to 5: the title cut or padded with blanks to the
  // title length, then the corners.
  void write_header(const DatabaseCounters& counters, const std::string& title,
                    const CornerTable& corners);
  // One point: its coordinate record (geographic: latitude, longitude as 8-byte reals;
  // planar: X, Y as 4-byte reals, the caller passing floats), then index record ordinal + 1
  // (first and last record both `record`, the last field 0).
  void write_point(float ordinal, float record, double latitude_or_x, double longitude_or_y,
                   float code, float identifier);
  // Closes channels 2 and 3, flushing them to stable storage, then gives up the lock.
  void close();
  // Brings what the file on that channel holds to stable storage, so that what is written
  // next reaches the disk after it.
  void sync_file(int channel);

  // How many more points' records fit into what the files gather without a write, when each
  // point's records follow the last ones written.
  std::size_t points_with_room() const;
  // Writes out the records of the pending points: the coordinate records first, then the index
  // records of the points whose coordinate records were stored, so that an index record never
  // names a coordinate record that is not there. `stored` is set to how many of the points
  // have both their records in the files, also when a write fails; the error raised is that
  // of the first record, in the order the records were asked for, that was not stored.
  // `index_failed` tells whether an index record was that record.
  void write_out_points(const PendingPoints& points, std::uint64_t& stored, bool& index_failed);
  // Index record 1 with the counters, written through the file itself, so also after a full
  // disk closed its channel. Bytes 13 to 20: the identifier of the last point placed, then
  // four zero bytes, or eight zero bytes when no point was placed since opening.
  void rewrite_index_header(const DatabaseCounters& counters, std::optional<float> identifier);
  // The title and corner records, written through the file itself.
  void rewrite_title_and_corners(const std::string& title, const CornerTable& corners);
  // Closes both files without raising; their channels too; then gives up the lock.
  void close_quietly() noexcept;

 private:
  // The open record file on the channel; 5 when the data base was never opened.
  RecordFile& file(int channel) const;
  // Looks both channels up again after the channel table changed.
  void look_up_files() const;

  Channels& channels_;
  FileSystem& file_system_;
  MapVariant variant_;
  // The files of the open data base, kept beyond their channels for the last header.
  std::shared_ptr<File> index_file_;
  std::shared_ptr<File> coordinate_file_;
  // The record files on channels 2 and 3 (null when none is there), as the channel table of
  // that generation held them: looked up once, not per record.
  mutable RecordFile* index_channel_ = nullptr;
  mutable RecordFile* coordinate_channel_ = nullptr;
  mutable std::uint64_t looked_up_ = ~std::uint64_t{0};
  // The writer's lock, held until both files are closed.
  std::shared_ptr<File> writer_lock_;
};

}  // namespace mapdb
