#include "mapdb/map_database.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "mapdb/file_real.h"
#include "mapdb/record_file.h"
#include "services/channels.h"
#include "services/runtime_error.h"

namespace mapdb {
namespace {

template <std::size_t N>
void place(RecordFile& file, std::size_t offset, const std::array<std::uint8_t, N>& bytes) {
  std::memcpy(file.buffer() + offset, bytes.data(), N);
}

// A planar value is a 4-byte real held in a double; one that a single cannot hold is as
// much an overflow as one the file format cannot hold.
float as_real4(double x) {
  if (!(std::fabs(x) < 0x1p127)) raise_runtime_error(err::kOverflow);
  return static_cast<float>(x);
}

}  // namespace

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
  open_record_file(channels_, file_system_, index_name, kIndexChannel, kIndexRecordLength);
  open_record_file(channels_, file_system_, coordinate_name, kCoordinateChannel,
                   coordinate_record_length(variant_));
}

RecordFile& MapDatabase::file(int channel) const {
  if (!channels_.is_open(channel)) raise_runtime_error(err::kIllegalFunctionCall);
  // An exact type test: a dynamic_cast per record costs more than the rest of the lookup.
  Channel& open = channels_.get(channel);
  if (typeid(open) != typeid(RecordFile)) raise_runtime_error(err::kIllegalFunctionCall);
  return static_cast<RecordFile&>(open);
}

void MapDatabase::place_pair(RecordFile& file, double a, double b) const {
  if (variant_ == MapVariant::Geographic) {
    const FileReal8 first = encode_real8(a);
    const FileReal8 second = encode_real8(b);
    place(file, 0, first);
    place(file, 8, second);
  } else {
    const FileReal4 first = encode_real4(as_real4(a));
    const FileReal4 second = encode_real4(as_real4(b));
    place(file, 0, first);
    place(file, 4, second);
  }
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

  // The title fills the record: cut to its length, padded with blanks.
  const std::size_t length = coordinates.record_length();
  std::uint8_t* buffer = coordinates.buffer();
  std::fill(buffer, buffer + length, static_cast<std::uint8_t>(' '));
  std::memcpy(buffer, title.data(), std::min(title.size(), length));
  coordinates.write_record(1);

  for (std::size_t row = 0; row < corners.size(); ++row) {
    place_pair(coordinates, corners[row].first, corners[row].second);
    coordinates.write_record(static_cast<std::int64_t>(row) + 2);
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

void MapDatabase::write_coordinate_record(float record, double a, double b) {
  file(kIndexChannel);  // the data base is open as a whole or not at all
  RecordFile& coordinates = file(kCoordinateChannel);
  // Fails (6) before the buffer changes, and before the record number is looked at.
  place_pair(coordinates, a, b);
  coordinates.write_record(record_number(record));
}

void MapDatabase::close() {
  channels_.close_channels({kIndexChannel, kCoordinateChannel});
}

}  // namespace mapdb
