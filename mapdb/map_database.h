#pragma once
// The map data base: the index file <name>.NDX (20-byte records) on channel 2 and the
// coordinate file <name>.LSF (16-byte geographic or 8-byte planar records) on channel 3.

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace mapdb {

class Channels;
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

class MapDatabase {
 public:
  MapDatabase(Channels& channels, FileSystem& file_system, MapVariant variant);

  MapVariant variant() const noexcept { return variant_; }
  bool is_open() const noexcept;

  void open(const std::string& index_name, const std::string& coordinate_name);
  // Index record 1, then coordinate records 1 to 5. The title must have the title length.
  void write_header(const DatabaseCounters& counters, const std::string& title,
                    const CornerTable& corners);
  // Index record ordinal + 1.
  void write_index_record(float ordinal, float first, float last, float code, float identifier,
                          float zero);
  // Geographic: a, b as 8-byte reals; planar: as 4-byte reals (the caller passes floats).
  void write_coordinate_record(float record, double a, double b);
  // Closes channels 2 and 3, flushing them to stable storage.
  void close();

 private:
  // The open record file on the channel; 5 when the data base was never opened.
  RecordFile& file(int channel) const;
  void place_pair(RecordFile& file, double a, double b) const;

  Channels& channels_;
  FileSystem& file_system_;
  MapVariant variant_;
};

}  // namespace mapdb
