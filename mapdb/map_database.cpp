#include "mapdb/map_database.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <typeinfo>
#include <vector>

#include "mapdb/file_real.h"
#include "mapdb/header_records.h"
#include "mapdb/point_record.h"
#include "mapdb/record_file.h"
#include "services/errors/runtime_error.h"
#include "services/files/channels.h"
#include "services/files/file.h"

namespace mapdb {
namespace {

template <std::size_t N>
void place(std::uint8_t* record, std::size_t offset, const std::array<std::uint8_t, N>& bytes) {
  std::memcpy(record + offset, bytes.data(), N);
}

template <std::size_t N>
void place(RecordFile& file, std::size_t offset, const std::array<std::uint8_t, N>& bytes) {
  place(file.buffer(), offset, bytes);
}

// The first record of that length a failed write did not store; 0 when none failed.
std::uint64_t first_unstored_record(const File& file, std::size_t record_length) {
  const std::uint64_t unstored = file.first_unstored();
  return unstored == File::kNowhere ? 0 : unstored / record_length + 1;
}

}  // namespace

const char* corner_name(MapVariant variant, int row) noexcept {
  static const char* const geographic[4] = {"north-west", "south-west", "south-east", "north-east"};
  static const char* const planar[4] = {"upper left", "lower left", "lower right", "upper right"};
  return (variant == MapVariant::Geographic ? geographic : planar)[row & 3];
}

std::size_t coordinate_record_length(MapVariant variant) noexcept {
  return variant == MapVariant::Geographic ? 16 : 8;
}

std::size_t title_length(MapVariant variant) noexcept {
  return coordinate_record_length(variant);
}

MapDatabase::MapDatabase(Channels& channels, FileSystem& file_system, MapVariant variant)
    : channels_(channels), file_system_(file_system), variant_(variant) {}

bool MapDatabase::is_open() const noexcept {
  return channels_.is_open(kIndexChannel) && channels_.is_open(kCoordinateChannel);
}

void MapDatabase::open(const std::string& index_name, const std::string& coordinate_name) {
  // When the coordinate file fails, the index file stays open until the program ends.
  index_file_.reset();
  coordinate_file_.reset();
  index_file_ =
      open_record_file(channels_, file_system_, index_name, kIndexChannel, kIndexRecordLength)
          .file();
  coordinate_file_ = open_record_file(channels_, file_system_, coordinate_name, kCoordinateChannel,
                                      coordinate_record_length(variant_))
                         .file();
}

RecordFile& MapDatabase::file(int channel) const {
  if (!channels_.is_open(channel)) raise_runtime_error(err::kIllegalFunctionCall);
  // An exact type test: a dynamic_cast per record costs more than the rest of the lookup.
  Channel& open = channels_.get(channel);
  if (typeid(open) != typeid(RecordFile)) raise_runtime_error(err::kIllegalFunctionCall);
  return static_cast<RecordFile&>(open);
}

void MapDatabase::place_pair(RecordFile& file, double latitude_or_x, double longitude_or_y) const {
  place_pair(file.buffer(), latitude_or_x, longitude_or_y);
}

void MapDatabase::place_pair(std::uint8_t* record, double latitude_or_x,
                             double longitude_or_y) const {
  encode_coordinate_record(variant_, latitude_or_x, longitude_or_y, record);
}

void MapDatabase::write_header(const DatabaseCounters& counters, const std::string& title,
                               const CornerTable& corners) {
  // Both files are looked up first, so a data base never opened fails before any write.
  RecordFile& index = file(kIndexChannel);
  RecordFile& coordinates = file(kCoordinateChannel);

  // Bytes 13 to 20 keep what the last index record left in the buffer.
  const FileReal4 point_count = encode_real4(counters.point_count);
  const FileReal4 header_records = encode_real4(counters.header_record_count);
  const FileReal4 last_record = encode_real4(counters.last_coordinate_record);
  place(index, 0, point_count);
  place(index, 4, header_records);
  place(index, 8, last_record);
  index.write_record(1);

  const std::size_t length = coordinates.record_length();
  std::array<std::uint8_t, kHeaderRecords * 16> records{};
  encode_title_and_corners(variant_, title, corners, records.data());
  for (std::size_t record = 1; record <= kHeaderRecords; ++record) {
    std::memcpy(coordinates.buffer(), records.data() + (record - 1) * length, length);
    coordinates.write_record(static_cast<std::int64_t>(record));
  }
}

void MapDatabase::write_index_record(float ordinal, float first, float last, float code,
                                     float identifier, float zero) {
  RecordFile& index = file(kIndexChannel);
  file(kCoordinateChannel);  // the data base is open as a whole or not at all
  const FileReal4 fields[] = {encode_real4(first), encode_real4(last), encode_real4(code),
                              encode_real4(identifier), encode_real4(zero)};
  // Computed as a 4-byte real, as the counters are.
  const float record = ordinal + 1.0f;
  const std::int64_t n = record_number(record);
  for (std::size_t i = 0; i < 5; ++i) place(index, 4 * i, fields[i]);
  index.write_record(n);
}

void MapDatabase::write_coordinate_record(float record, double latitude_or_x,
                                          double longitude_or_y) {
  file(kIndexChannel);  // the data base is open as a whole or not at all
  RecordFile& coordinates = file(kCoordinateChannel);
  // Fails (6) before the buffer changes, and before the record number is looked at.
  place_pair(coordinates, latitude_or_x, longitude_or_y);
  coordinates.write_record(record_number(record));
}

void MapDatabase::close() {
  channels_.close_channels({kIndexChannel, kCoordinateChannel});
  index_file_.reset();
  coordinate_file_.reset();
}

void MapDatabase::write_out() {
  file(kIndexChannel).flush();
  file(kCoordinateChannel).flush();
}

bool MapDatabase::has_room_for_point() const {
  return file(kIndexChannel).has_room() && file(kCoordinateChannel).has_room();
}

void MapDatabase::close_channel_on_full_disk(int channel, const File& closed) noexcept {
  if (!closed.met_full_disk() || !channels_.is_open(channel)) return;
  const auto* record_file = dynamic_cast<const RecordFile*>(&channels_.get(channel));
  if (record_file != nullptr && record_file->file().get() == &closed) channels_.detach(channel);
}

void MapDatabase::write_out_points(const PendingPoints& points, std::uint64_t& stored,
                                   bool& index_failed) {
  stored = 0;
  index_failed = false;
  if (!index_file_ || !coordinate_file_) raise_runtime_error(err::kIllegalFunctionCall);
  std::exception_ptr failure;
  try {
    coordinate_file_->flush();
  } catch (const RuntimeError&) {
    failure = std::current_exception();
    close_channel_on_full_disk(kCoordinateChannel, *coordinate_file_);
  }
  std::uint64_t count = points.count;
  if (const std::uint64_t bad =
          first_unstored_record(*coordinate_file_, coordinate_record_length(variant_))) {
    count = bad <= points.first_coordinate_record
                ? 0
                : std::min(count, bad - points.first_coordinate_record);
  }
  // Point k's index record is record k + 1: those of the stored points lie before this one.
  const std::uint64_t first_index_record = points.first_ordinal + 1;
  try {
    index_file_->flush((first_index_record + count - 1) * kIndexRecordLength);
  } catch (const RuntimeError&) {
    // An index record asked for before the coordinate record that failed: its error is the
    // first one.
    failure = std::current_exception();
    close_channel_on_full_disk(kIndexChannel, *index_file_);
  }
  if (const std::uint64_t bad = first_unstored_record(*index_file_, kIndexRecordLength)) {
    const std::uint64_t fitting = bad <= first_index_record ? 0 : bad - first_index_record;
    if (fitting < count) {
      count = fitting;
      index_failed = true;
    }
  }
  stored = count;
  if (failure) std::rethrow_exception(failure);
}

void MapDatabase::rewrite_index_header(const DatabaseCounters& counters,
                                       std::optional<float> identifier) {
  if (!index_file_) raise_runtime_error(err::kIllegalFunctionCall);
  std::array<std::uint8_t, kIndexRecordLength> record{};
  place(record.data(), 0, encode_real4(counters.point_count));
  place(record.data(), 4, encode_real4(counters.header_record_count));
  place(record.data(), 8, encode_real4(counters.last_coordinate_record));
  if (identifier) place(record.data(), 12, encode_real4(*identifier));
  index_file_->write_at(record.data(), record.size(), 0);
  index_file_->flush();
}

void MapDatabase::rewrite_title_and_corners(const std::string& title, const CornerTable& corners) {
  if (!coordinate_file_) raise_runtime_error(err::kIllegalFunctionCall);
  std::array<std::uint8_t, kHeaderRecords * 16> records{};
  encode_title_and_corners(variant_, title, corners, records.data());
  coordinate_file_->write_at(records.data(), kHeaderRecords * coordinate_record_length(variant_),
                             0);
  coordinate_file_->flush();
}

void MapDatabase::close_quietly() noexcept {
  channels_.close_quietly({kIndexChannel, kCoordinateChannel});
  if (index_file_) index_file_->close_quietly();
  if (coordinate_file_) coordinate_file_->close_quietly();
  index_file_.reset();
  coordinate_file_.reset();
}

}  // namespace mapdb
