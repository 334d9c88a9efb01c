#include "mapdb/map_database_reader.h"

#include <array>
#include <string_view>
#include <utility>

#include "services/errors/runtime_error.h"
#include "services/files/block_reader.h"
#include "services/files/file.h"

namespace mapdb {

// One of the two files, read front to back; the file seam offers no positioning for reading,
// and none is needed: both files are read in record order. A file that cannot be opened or
// read ends the reading with a DatabaseReadError that names it.
class MapDatabaseReader::BlockFile {
 public:
  // The block starts small and grows as the file proves longer: most data bases checked in a
  // row (and every fuzz input) are small.
  static constexpr std::size_t kFirstBlock = 4 * 1024;

  BlockFile(FileSystem& file_system, const std::string& name)
      : name_(name),
        reader_(guarded([&] { return File::open_input(file_system, name_); }), kFirstBlock) {}

  // Up to n bytes; fewer only at the end of the file. Bytes already read cannot fail: nearly
  // every record is taken so, inline and without the guard.
  [[gnu::always_inline]] std::size_t take(std::uint8_t* out, std::size_t n) {
    if (n <= reader_.available()) return reader_.take(out, n);
    return take_reading(out, n);
  }
  // The next n bytes (at most a block) without taking them; fewer at the end of the file.
  std::string_view peek(std::size_t n) {
    return guarded([&] { return reader_.peek(n); });
  }
  // Reads to the end; the length of the whole file.
  std::uint64_t length_to_end() {
    return guarded([&] { return reader_.length_to_end(); });
  }

 private:
  std::size_t take_reading(std::uint8_t* out, std::size_t n) {
    return guarded([&] { return reader_.take(out, n); });
  }

  template <typename Step>
  auto guarded(Step step) const -> decltype(step()) {
    try {
      return step();
    } catch (const RuntimeError& e) {
      throw DatabaseReadError(ReadFailure::FileError,
                              name_ + ": " + std::string(error_message(e.number())), e.number());
    }
  }

  std::string name_;
  // Closed with the reader; nothing was written, so a failed close loses nothing.
  BlockReader reader_;
};

MapDatabaseReader::MapDatabaseReader(FileSystem& file_system, const std::string& index_name,
                                     const std::string& coordinate_name,
                                     std::optional<MapVariant> variant, FindingSink sink,
                                     FindingInterest interest)
    : file_system_(file_system),
      index_name_(index_name),
      coordinate_name_(coordinate_name),
      report_(std::move(sink), std::move(interest)) {
  index_ = std::make_unique<BlockFile>(file_system_, index_name_);
  coordinates_ = std::make_unique<BlockFile>(file_system_, coordinate_name_);
  read_header();
  settle_variant(variant);
  read_title_and_corners();
}

MapDatabaseReader::~MapDatabaseReader() = default;

void MapDatabaseReader::read_header() {
  std::array<std::uint8_t, kIndexRecordLength> record{};
  const std::size_t got = index_->take(record.data(), record.size());
  if (got < record.size()) {
    throw DatabaseReadError(ReadFailure::NotADatabase,
                            index_name_ + " holds " + std::to_string(got) +
                                " bytes, less than its header record: not a map data base");
  }
  header_ = check_index_header(record.data(), report_);
}

void MapDatabaseReader::settle_variant(std::optional<MapVariant> variant) {
  if (variant) {
    variant_ = *variant;
    variant_source_ = VariantSource::Given;
    return;
  }
  VariantEvidence evidence;
  evidence.prefix = coordinates_->peek(kVariantPrefix);
  // Too short for the header records of either variant.
  const std::size_t shortest = kHeaderRecords * coordinate_record_length(MapVariant::Planar);
  if (evidence.prefix.size() < shortest) not_a_database(evidence.prefix.size(), shortest);
  if (header_.points_readable) evidence.counted_points = header_.counted_points;
  if (header_.last_in_use >= 0) evidence.last_record = whole_count(header_.last_in_use);
  const bool geographic = content_fits(MapVariant::Geographic, evidence);
  const bool planar = content_fits(MapVariant::Planar, evidence);
  if (geographic != planar) {
    variant_ = geographic ? MapVariant::Geographic : MapVariant::Planar;
    variant_source_ = VariantSource::Content;
    return;
  }
  // The first records fit both readings, or neither: the length decides, and the file is
  // read again from its start.
  evidence.length = coordinates_->length_to_end();
  const std::optional<MapVariant> by_length = variant_from_lengths(evidence);
  if (!by_length) {
    throw DatabaseReadError(ReadFailure::VariantUnknown,
                            "cannot tell whether " + index_name_ + " and " + coordinate_name_ +
                                " are a geographic or a planar data base");
  }
  variant_ = *by_length;
  variant_source_ = VariantSource::Lengths;
  coordinates_.reset();
  coordinates_ = std::make_unique<BlockFile>(file_system_, coordinate_name_);
}

void MapDatabaseReader::not_a_database(std::size_t length, std::size_t wanted) const {
  throw DatabaseReadError(ReadFailure::NotADatabase,
                          coordinate_name_ + " holds " + std::to_string(length) +
                              " bytes, less than its title and corner records (" +
                              std::to_string(wanted) + " bytes): not a map data base");
}

void MapDatabaseReader::read_title_and_corners() {
  const std::size_t length = coordinate_record_length(variant_);
  std::array<std::uint8_t, 5 * 16> records{};
  const std::size_t wanted = kHeaderRecords * length;
  const std::size_t got = coordinates_->take(records.data(), wanted);
  if (got < wanted) not_a_database(got, wanted);
  decode_title_and_corners(variant_, records.data(), title_, corners_);
  for (std::uint64_t record = 2; record <= kHeaderRecords; ++record) {
    check_coordinate_record(variant_, record, records.data() + (record - 1) * length, report_);
  }
}

bool MapDatabaseReader::next_point(PointEntry& point) {
  if (!header_.points_readable || finished_ || index_short_ ||
      points_read_ >= header_.counted_points) {
    return false;
  }
  std::array<std::uint8_t, kIndexRecordLength> index{};
  const std::size_t got = index_->take(index.data(), index.size());
  if (got < index.size()) {
    index_short_ = true;
    report_missing(DatabaseFile::Index, 1 + points_read_, got, header_, report_);
    return false;
  }
  const std::uint64_t k = ++points_read_;
  point = PointEntry{};
  point.ordinal = k;
  check_index_record(index.data(), header_.last_in_use, point, report_);

  const std::size_t length = coordinate_record_length(variant_);
  if (!coordinates_short_) {
    std::array<std::uint8_t, 16> record{};
    // Either length as a constant: a copy of a known size is a move or two, not a call.
    const std::size_t part =
        length == 8 ? coordinates_->take(record.data(), 8) : coordinates_->take(record.data(), 16);
    if (part < length) {
      coordinates_short_ = true;
      report_missing(DatabaseFile::Coordinate, kHeaderRecords + k - 1, part, header_, report_);
    } else {
      decode_coordinate_record(variant_, record.data(), point);
      check_coordinate_record(variant_, kHeaderRecords + k, record.data(), report_);
    }
  }
  return true;
}

void MapDatabaseReader::finish() {
  if (finished_) return;
  finished_ = true;
  index_length_ = index_->length_to_end();
  coordinate_length_ = coordinates_->length_to_end();
  if (!header_.points_readable) return;

  const std::uint64_t counted = header_.counted_points;
  const std::size_t length = coordinate_record_length(variant_);
  const std::uint64_t index_records = saturating_add(counted, 1);
  const std::uint64_t coordinate_records = saturating_add(counted, kHeaderRecords);
  if (!index_short_ && index_length_ < saturating_mul(index_records, kIndexRecordLength)) {
    index_short_ = true;
    report_missing(DatabaseFile::Index, index_length_ / kIndexRecordLength,
                   index_length_ % kIndexRecordLength, header_, report_);
  }
  if (!coordinates_short_ && coordinate_length_ < saturating_mul(coordinate_records, length)) {
    coordinates_short_ = true;
    report_missing(DatabaseFile::Coordinate, coordinate_length_ / length,
                   coordinate_length_ % length, header_, report_);
  }
  report_left_over(DatabaseFile::Index, index_length_, kIndexRecordLength, counted, report_);
  report_left_over(DatabaseFile::Coordinate, coordinate_length_, length, counted, report_);
}

}  // namespace mapdb
