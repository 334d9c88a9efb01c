#include "mapdb/map_database.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

#include "mapdb/file_real.h"
#include "mapdb/header_records.h"
#include "mapdb/point_record.h"
#include "mapdb/record_file.h"
#include "mapdb/writer_lock.h"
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

// Index record ordinal + 1 of the index file.
inline void place_index_record(RecordFile& index, float ordinal, float first, float last,
                               float code, float identifier, float zero) {
  // Five values, not an array of them: placed twice, they stay in registers.
  const FileReal4 first_record = encode_real4(first);
  const FileReal4 last_record = encode_real4(last);
  const FileReal4 point_code = encode_real4(code);
  const FileReal4 point_identifier = encode_real4(identifier);
  const FileReal4 zero_field = encode_real4(zero);
  // Computed as a 4-byte real, as the counters are.
  const float record = ordinal + 1.0f;
  index.write_whole_record(record_number(record), [&](std::uint8_t* bytes) {
    place(bytes, 0, first_record);
    place(bytes, 4, last_record);
    place(bytes, 8, point_code);
    place(bytes, 12, point_identifier);
    place(bytes, 16, zero_field);
  });
}

// A coordinate record of the variant's file.
template <MapVariant kVariant>
inline void place_coordinate_record(RecordFile& coordinates, float record, double latitude_or_x,
                                    double longitude_or_y) {
  // Encoded aside first: fails (6) before the buffer changes, and before the record number
  // is looked at.
  std::array<std::uint8_t, 16> bytes;
  encode_coordinate_record(kVariant, latitude_or_x, longitude_or_y, bytes.data());
  // Copied as they were stored, two reals, so the copy takes them straight from the stores.
  constexpr std::size_t kHalf = kVariant == MapVariant::Geographic ? 8 : 4;
  coordinates.write_whole_record(record_number(record), [&](std::uint8_t* to) {
    std::memcpy(to, bytes.data(), kHalf);
    std::memcpy(to + kHalf, bytes.data() + kHalf, kHalf);
  });
}

// The variant asked once, so that each size of record is placed by code of its own.
inline void place_coordinate_record(MapVariant variant, RecordFile& coordinates, float record,
                                    double latitude_or_x, double longitude_or_y) {
  if (variant == MapVariant::Geographic) {
    place_coordinate_record<MapVariant::Geographic>(coordinates, record, latitude_or_x,
                                                    longitude_or_y);
  } else {
    place_coordinate_record<MapVariant::Planar>(coordinates, record, latitude_or_x, longitude_or_y);
  }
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

void MapDatabase::open(const std::string& index_name, const std::string& coordinate_name,
                       const std::string& locked_index) {
  // When the coordinate file fails, the index file stays open until the program ends.
  index_file_.reset();
  coordinate_file_.reset();
  writer_lock_.reset();
  index_file_ =
      open_record_file(channels_, file_system_, index_name, kIndexChannel, kIndexRecordLength)
          .file();
  // After the channel's own checks, which come before the name is looked up; before the
  // coordinate file, which a second writer must not open either.
  writer_lock_ = locked_index.empty() ? lock_for_writing(file_system_, index_name)
                                      : lock_if_present(file_system_, locked_index);
  // The lock opened the name again: when another writer put a file in the place of the one
  // this open found (removing its own, say), this writer would write to a file no longer
  // there. It is refused as a held lock is.
  if (locked_index.empty() && !index_file_->is_same_file(*writer_lock_)) {
    raise_runtime_error(err::kPermissionDenied);
  }
  coordinate_file_ = open_record_file(channels_, file_system_, coordinate_name, kCoordinateChannel,
                                      coordinate_record_length(variant_))
                         .file();
}

void MapDatabase::look_up_files() const {
  auto record_file_on = [this](int channel) -> RecordFile* {
    if (!channels_.is_open(channel)) return nullptr;
    return dynamic_cast<RecordFile*>(&channels_.get(channel));
  };
  index_channel_ = record_file_on(kIndexChannel);
  coordinate_channel_ = record_file_on(kCoordinateChannel);
  looked_up_ = channels_.generation();
}

// Inline: the point records look both files up, and the channel table rarely changes.
inline RecordFile& MapDatabase::file(int channel) const {
  if (looked_up_ != channels_.generation()) look_up_files();
  RecordFile* open = channel == kIndexChannel ? index_channel_ : coordinate_channel_;
  if (open == nullptr) raise_runtime_error(err::kIllegalFunctionCall);
  return *open;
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

void MapDatabase::write_point(float ordinal, float record, double latitude_or_x,
                              double longitude_or_y, float code, float identifier) {
  // Both files looked up once, the variant asked once.
  RecordFile& index = file(kIndexChannel);
  RecordFile& coordinates = file(kCoordinateChannel);
  place_coordinate_record(variant_, coordinates, record, latitude_or_x, longitude_or_y);
  place_index_record(index, ordinal, record, record, code, identifier, 0.0f);
}

void MapDatabase::close() {
  // When a close fails, the lock stays until close_quietly has closed what is left.
  channels_.close_channels({kIndexChannel, kCoordinateChannel});
  index_file_.reset();
  coordinate_file_.reset();
  writer_lock_.reset();
}

void MapDatabase::sync_file(int channel) {
  const std::shared_ptr<File>& file = channel == kIndexChannel ? index_file_ : coordinate_file_;
  if (!file) raise_runtime_error(err::kIllegalFunctionCall);
  file->sync();
}

std::size_t MapDatabase::points_with_room() const {
  return std::min(file(kIndexChannel).records_with_room(),
                  file(kCoordinateChannel).records_with_room());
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
    close_channel_on_full_disk(channels_, kCoordinateChannel, *coordinate_file_);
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
    close_channel_on_full_disk(channels_, kIndexChannel, *index_file_);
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
  writer_lock_.reset();
}

}  // namespace mapdb
