#include "mapdb/map_database_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "services/errors/runtime_error.h"
#include "services/files/file.h"
#include "services/files/file_system.h"

namespace mapdb {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// The header records of the coordinate file: the title and the four corners.
constexpr std::uint64_t kHeaderRecords = 5;
// Exponent bytes of reals between 2^-40 and 2^40, the plausible sizes of a coordinate.
constexpr int kPlausibleLow = 129 - 40;
constexpr int kPlausibleHigh = 129 + 40;
// Point counts up to which a message names the records they take.
constexpr std::uint64_t kCountedRangeShown = std::uint64_t{1} << 32;

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > kMax - b ? kMax : a + b;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  return (b != 0 && a > kMax / b) ? kMax : a * b;
}

// The shortest text that reads back as the same single; whole numbers up to 10^16 without an
// exponent.
std::string real_text(float x) {
  char buffer[64];
  const float magnitude = std::fabs(x);
  const auto result =
      magnitude >= 1 && magnitude < 1e16f
          ? std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed)
          : std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

std::string count_text(std::uint64_t n) {
  return std::to_string(n);
}

bool is_whole(float x) {
  return std::isfinite(x) && std::floor(x) == x;
}

// A whole real of zero or more as a count; beyond 2^64 it saturates, which no file can hold.
std::uint64_t whole_count(float x) {
  if (x >= 0x1p64f) return kMax;
  return static_cast<std::uint64_t>(x);
}

FileReal4 real4_at(const std::uint8_t* bytes) {
  FileReal4 out;
  std::memcpy(out.data(), bytes, out.size());
  return out;
}

FileReal8 real8_at(const std::uint8_t* bytes) {
  FileReal8 out;
  std::memcpy(out.data(), bytes, out.size());
  return out;
}

bool plausible_exponent(std::uint8_t exponent) {
  return exponent == 0 || (exponent >= kPlausibleLow && exponent <= kPlausibleHigh);
}

// One coordinate record of the variant: both reals valid and of a plausible size.
bool record_fits(MapVariant variant, const std::uint8_t* bytes) {
  if (variant == MapVariant::Geographic) {
    for (int half = 0; half < 2; ++half) {
      const FileReal8 real = real8_at(bytes + 8 * half);
      if (!file_real_fault(real).empty() || !plausible_exponent(real[7])) return false;
    }
  } else {
    for (int half = 0; half < 2; ++half) {
      const FileReal4 real = real4_at(bytes + 4 * half);
      if (!file_real_fault(real).empty() || !plausible_exponent(real[3])) return false;
    }
  }
  return true;
}

const char* const kGeographicCorners[4] = {"north-west", "south-west", "south-east", "north-east"};
const char* const kPlanarCorners[4] = {"upper left", "lower left", "lower right", "upper right"};

const char* file_suffix(DatabaseFile file) {
  return file == DatabaseFile::Index ? "index" : "coordinate";
}

}  // namespace

std::string_view file_real_fault(const FileReal4& bytes) noexcept {
  if (bytes[3] == 0) {
    if (bytes[0] != 0 || bytes[1] != 0 || bytes[2] != 0) {
      return "exponent byte 0 with other bytes not 0";
    }
    return {};
  }
  if (bytes[3] < 3) return "exponent below the range of a 4-byte real";
  return {};
}

std::string_view file_real_fault(const FileReal8& bytes) noexcept {
  if (bytes[7] == 0) {
    for (int i = 0; i < 7; ++i) {
      if (bytes[i] != 0) return "exponent byte 0 with other bytes not 0";
    }
    return {};
  }
  if ((bytes[0] & 7u) != 0) return "mantissa bits beyond the precision of an 8-byte real";
  return {};
}

bool content_fits(MapVariant variant, const VariantEvidence& evidence) {
  const std::size_t length = coordinate_record_length(variant);
  const std::string_view prefix = evidence.prefix;
  if (prefix.size() < kHeaderRecords * length) return false;
  // A title typed at the keyboard holds no control bytes.
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(prefix[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  // The corners, and the counted points as far as the prefix reaches.
  std::uint64_t records = kHeaderRecords;
  if (evidence.counted_points) records = saturating_add(records, *evidence.counted_points);
  records = std::min<std::uint64_t>(records, prefix.size() / length);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(prefix.data());
  for (std::uint64_t record = 2; record <= records; ++record) {
    if (!record_fits(variant, bytes + (record - 1) * length)) return false;
  }
  return true;
}

std::optional<MapVariant> variant_from_lengths(const VariantEvidence& evidence) {
  if (!evidence.length || !evidence.last_record) return std::nullopt;
  const std::uint64_t length = *evidence.length;
  const std::uint64_t last = std::max(*evidence.last_record, kHeaderRecords);
  const std::uint64_t geographic = saturating_mul(last, 16);
  const std::uint64_t planar = saturating_mul(last, 8);
  if (length == geographic) return MapVariant::Geographic;
  if (length == planar) return MapVariant::Planar;
  // Long enough for the planar records in use, too short for the geographic ones.
  if (length > planar && length < geographic) return MapVariant::Planar;
  return std::nullopt;
}

// One of the two files, read front to back in blocks; the file seam offers no positioning
// for reading, and none is needed: both files are read in record order.
class MapDatabaseReader::BlockFile {
 public:
  static constexpr std::size_t kBlock = 64 * 1024;
  // The block starts small and grows to kBlock as the file proves longer: most data bases
  // checked in a row (and every fuzz input) are small.
  static constexpr std::size_t kFirstBlock = 4 * 1024;

  BlockFile(FileSystem& file_system, const std::string& name)
      : name_(name), block_(std::make_unique_for_overwrite<std::uint8_t[]>(kFirstBlock)) {
    try {
      file_ = File::open_input(file_system, name_);
    } catch (const RuntimeError& e) {
      fail(e.number());
    }
  }
  BlockFile(const BlockFile&) = delete;
  BlockFile& operator=(const BlockFile&) = delete;

  // Up to n bytes; fewer only at the end of the file.
  std::size_t take(std::uint8_t* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      if (begin_ == end_ && !fill()) break;
      const std::size_t part = std::min(n - got, end_ - begin_);
      std::memcpy(out + got, block_.get() + begin_, part);
      begin_ += part;
      got += part;
    }
    consumed_ += got;
    return got;
  }

  // The next n bytes (at most a block) without taking them; fewer at the end of the file.
  std::string_view peek(std::size_t n) {
    n = std::min(n, kBlock);
    while (end_ - begin_ < n && fill()) {
    }
    return {reinterpret_cast<const char*>(block_.get() + begin_), std::min(n, end_ - begin_)};
  }

  // Reads to the end; the length of the whole file.
  std::uint64_t length_to_end() {
    consumed_ += end_ - begin_;
    begin_ = end_ = 0;
    while (fill()) {
      consumed_ += end_;
      begin_ = end_ = 0;
    }
    return consumed_;
  }

  std::uint64_t position() const noexcept { return consumed_; }

 private:
  // Appends the next read to the block, moving what is left to its front; false at the end.
  bool fill() {
    if (at_end_) return false;
    if (begin_ > 0) {
      std::memmove(block_.get(), block_.get() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == capacity_) {
      if (capacity_ == kBlock) return true;
      auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(std::min(kBlock, 4 * capacity_));
      std::memcpy(larger.get(), block_.get(), end_);
      block_ = std::move(larger);
      capacity_ = std::min(kBlock, 4 * capacity_);
    }
    std::size_t got = 0;
    try {
      got = file_->read(block_.get() + end_, capacity_ - end_);
    } catch (const RuntimeError& e) {
      fail(e.number());
    }
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    end_ += got;
    return true;
  }

  [[noreturn]] void fail(int number) const {
    throw DatabaseReadError(ReadFailure::FileError,
                            name_ + ": " + std::string(error_message(number)), number);
  }

  std::string name_;
  // Closed with the reader; nothing was written, so a failed close loses nothing.
  std::unique_ptr<File> file_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t capacity_ = kFirstBlock;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t consumed_ = 0;
  bool at_end_ = false;
};

MapDatabaseReader::MapDatabaseReader(FileSystem& file_system, const std::string& index_name,
                                     const std::string& coordinate_name,
                                     std::optional<MapVariant> variant, FindingSink sink)
    : file_system_(file_system),
      index_name_(index_name),
      coordinate_name_(coordinate_name),
      sink_(std::move(sink)) {
  index_ = std::make_unique<BlockFile>(file_system_, index_name_);
  coordinates_ = std::make_unique<BlockFile>(file_system_, coordinate_name_);
  read_header();
  settle_variant(variant);
  read_title_and_corners();
}

MapDatabaseReader::~MapDatabaseReader() = default;

void MapDatabaseReader::report(FindingKind kind, DatabaseFile file, std::uint64_t record,
                               std::string text) {
  if (kind != FindingKind::LeftOver) ++problems_;
  if (sink_) sink_(Finding{kind, file, record, std::move(text)});
}

void MapDatabaseReader::read_header() {
  std::array<std::uint8_t, kIndexRecordLength> record{};
  const std::size_t got = index_->take(record.data(), record.size());
  if (got < record.size()) {
    throw DatabaseReadError(ReadFailure::NotADatabase,
                            index_name_ + " holds " + count_text(got) +
                                " bytes, less than its header record: not a map data base");
  }
  // Bytes 13 to 20 carry what the writer's buffer held: the identifier of the last point
  // written and a zero field, or zero bytes. Their values mean nothing to a reader, but they
  // are file reals all the same, and a fault in them is a fault of the file.
  constexpr int kFields = 5;
  FileReal4 fields[kFields];
  for (int i = 0; i < kFields; ++i) fields[i] = real4_at(record.data() + 4 * i);
  const char* const names[kFields] = {
      "point count", "header record count", "last coordinate record",
      "last point identifier (bytes 13 to 16)", "zero field (bytes 17 to 20)"};
  bool valid[kFields];
  for (int i = 0; i < kFields; ++i) {
    const std::string_view fault = file_real_fault(fields[i]);
    valid[i] = fault.empty();
    if (!valid[i]) {
      problem(DatabaseFile::Index, 1,
              std::string("the ") + names[i] + " is not a valid file real (" + std::string(fault) +
                  ")");
    }
  }
  header_.point_count = decode_real4(fields[0]);
  header_.header_record_count = decode_real4(fields[1]);
  header_.last_coordinate_record = decode_real4(fields[2]);

  const float count = header_.point_count;
  if (valid[0]) {
    if (!is_whole(count)) {
      problem(DatabaseFile::Index, 1,
              "the point count " + real_text(count) + " is not a whole number");
    } else if (count < 0) {
      problem(DatabaseFile::Index, 1, "the point count " + real_text(count) + " is negative");
    } else {
      points_readable_ = true;
      counted_points_ = whole_count(count);
    }
  }
  if (valid[1] && header_.header_record_count != 5.0f) {
    problem(DatabaseFile::Index, 1,
            "the header record count is " + real_text(header_.header_record_count) + ", not 5");
  }
  const float last = header_.last_coordinate_record;
  // The last record a point may name: the header's, or else the one its count gives.
  if (valid[2] && is_whole(last) && last >= 5.0f) {
    last_in_use_ = last;
  } else if (points_readable_) {
    last_in_use_ = 5.0f + count;
  }
  if (valid[2]) {
    if (!is_whole(last)) {
      problem(DatabaseFile::Index, 1,
              "the last coordinate record " + real_text(last) + " is not a whole number");
    } else if (points_readable_ && static_cast<double>(last) != 5.0 + count) {
      problem(DatabaseFile::Index, 1,
              "the last coordinate record " + real_text(last) + " is not 5 + the point count, " +
                  real_text(5.0f + count));
    }
  }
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
  if (points_readable_) evidence.counted_points = counted_points_;
  if (last_in_use_ >= 0) evidence.last_record = whole_count(last_in_use_);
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
                          coordinate_name_ + " holds " + count_text(length) +
                              " bytes, less than its title and corner records (" +
                              count_text(wanted) + " bytes): not a map data base");
}

void MapDatabaseReader::read_title_and_corners() {
  const std::size_t length = coordinate_record_length(variant_);
  std::array<std::uint8_t, 5 * 16> records{};
  const std::size_t wanted = kHeaderRecords * length;
  const std::size_t got = coordinates_->take(records.data(), wanted);
  if (got < wanted) not_a_database(got, wanted);
  title_.assign(reinterpret_cast<const char*>(records.data()), length);
  const char* const* names =
      variant_ == MapVariant::Geographic ? kGeographicCorners : kPlanarCorners;
  for (std::size_t row = 0; row < 4; ++row) {
    const std::uint8_t* bytes = records.data() + (row + 1) * length;
    if (variant_ == MapVariant::Geographic) {
      corners_[row] = {decode_real8(real8_at(bytes)), decode_real8(real8_at(bytes + 8))};
    } else {
      corners_[row] = {decode_real4(real4_at(bytes)), decode_real4(real4_at(bytes + 4))};
    }
    check_coordinates(row + 2, bytes, std::string("the ") + names[row] + " corner");
  }
}

void MapDatabaseReader::check_coordinates(std::uint64_t record, const std::uint8_t* bytes,
                                          const std::string& what) {
  const bool geographic = variant_ == MapVariant::Geographic;
  const char* const names[2] = {geographic ? "latitude" : "X", geographic ? "longitude" : "Y"};
  for (int half = 0; half < 2; ++half) {
    const std::string_view fault = geographic ? file_real_fault(real8_at(bytes + 8 * half))
                                              : file_real_fault(real4_at(bytes + 4 * half));
    if (fault.empty()) continue;
    problem(DatabaseFile::Coordinate, record,
            std::string("the ") + names[half] + " of " + what + " is not a valid " +
                (geographic ? "8" : "4") + "-byte file real (" + std::string(fault) + ")");
  }
}

bool MapDatabaseReader::next_point(PointEntry& point) {
  if (!points_readable_ || finished_ || index_short_ || points_read_ >= counted_points_) {
    return false;
  }
  std::array<std::uint8_t, kIndexRecordLength> index{};
  const std::size_t got = index_->take(index.data(), index.size());
  if (got < index.size()) {
    index_short_ = true;
    report_missing(DatabaseFile::Index, 1 + points_read_, got);
    return false;
  }
  const std::uint64_t k = ++points_read_;
  point = PointEntry{};
  point.ordinal = k;
  float* const fields[5] = {&point.first, &point.last, &point.code, &point.identifier, &point.zero};
  bool valid[5];
  const char* const names[5] = {"first coordinate record", "last coordinate record", "point code",
                                "point identifier", "zero field"};
  for (int i = 0; i < 5; ++i) {
    const FileReal4 real = real4_at(index.data() + 4 * i);
    *fields[i] = decode_real4(real);
    const std::string_view fault = file_real_fault(real);
    valid[i] = fault.empty();
    if (!valid[i]) {
      problem(DatabaseFile::Index, k + 1,
              std::string("the ") + names[i] + " is not a valid file real (" + std::string(fault) +
                  ")");
    }
  }
  check_index_record(point, valid);

  const std::size_t length = coordinate_record_length(variant_);
  if (!coordinates_short_) {
    std::array<std::uint8_t, 16> record{};
    const std::size_t part = coordinates_->take(record.data(), length);
    if (part < length) {
      coordinates_short_ = true;
      report_missing(DatabaseFile::Coordinate, kHeaderRecords + k - 1, part);
    } else {
      point.has_coordinates = true;
      if (variant_ == MapVariant::Geographic) {
        point.a = decode_real8(real8_at(record.data()));
        point.b = decode_real8(real8_at(record.data() + 8));
      } else {
        point.a = decode_real4(real4_at(record.data()));
        point.b = decode_real4(real4_at(record.data() + 4));
      }
      check_coordinates(kHeaderRecords + k, record.data(), "point " + count_text(k));
    }
  }
  return true;
}

void MapDatabaseReader::check_index_record(const PointEntry& point, const bool valid[5]) {
  const std::uint64_t record = point.ordinal + 1;
  bool in_range = valid[0] && valid[1];
  const std::pair<const char*, float> ends[2] = {{"first", point.first}, {"last", point.last}};
  for (int i = 0; i < 2; ++i) {
    const auto& [name, value] = ends[i];
    if (!valid[i]) continue;
    if (!is_whole(value)) {
      problem(DatabaseFile::Index, record,
              std::string("the ") + name + " coordinate record " + real_text(value) +
                  " is not a whole number");
      in_range = false;
    } else if (value < 6.0f || value > last_in_use_) {
      // The records a point may name: after the corners, up to the last one in use.
      problem(DatabaseFile::Index, record,
              std::string("the ") + name + " coordinate record " + real_text(value) +
                  " lies outside records 6 to " + real_text(last_in_use_));
      in_range = false;
    }
  }
  if (in_range && point.last < point.first) {
    problem(DatabaseFile::Index, record,
            "the last coordinate record " + real_text(point.last) + " comes before the first, " +
                real_text(point.first));
  } else if (in_range) {
    // Every point has exactly one coordinate record, at its place in the file.
    const double own = 5.0 + static_cast<double>(point.ordinal);
    if (point.first != own || point.last != own) {
      problem(DatabaseFile::Index, record,
              "it names coordinate records " + real_text(point.first) + " to " +
                  real_text(point.last) + ", but point " + count_text(point.ordinal) +
                  " has record " + count_text(point.ordinal + 5));
    }
  }
  if (valid[4] && point.zero != 0.0f) {
    problem(DatabaseFile::Index, record,
            "the zero field holds " + real_text(point.zero) + ", not 0");
  }
}

void MapDatabaseReader::report_missing(DatabaseFile file, std::uint64_t records_present,
                                       std::uint64_t bytes_over) {
  const bool index = file == DatabaseFile::Index;
  const std::uint64_t first = index ? 2 : 6;
  const std::uint64_t last_counted = saturating_add(counted_points_, index ? 1 : kHeaderRecords);
  std::string counted = ", but the header counts " + real_text(header_.point_count) + " points";
  if (counted_points_ <= kCountedRangeShown) {
    counted += std::string(" (") + file_suffix(file) + " records " + count_text(first) + " to " +
               count_text(last_counted) + ")";
  }
  const std::uint64_t record = records_present + 1;
  if (bytes_over > 0) {
    report(FindingKind::Missing, file, record,
           "cut short: the file ends " + count_text(bytes_over) + " bytes into it" + counted);
  } else {
    report(FindingKind::Missing, file, record,
           "missing: the file ends after record " + count_text(records_present) + counted);
  }
}

void MapDatabaseReader::report_left_over(DatabaseFile file, std::uint64_t length,
                                         std::size_t record_length) {
  const std::uint64_t counted =
      saturating_add(counted_points_, file == DatabaseFile::Index ? 1 : kHeaderRecords);
  const std::uint64_t counted_bytes = saturating_mul(counted, record_length);
  if (length <= counted_bytes) return;
  const std::uint64_t whole = length / record_length;
  const std::uint64_t over = length - counted_bytes;
  std::string text;
  if (whole > counted) {
    text = whole == counted + 1 ? "record " + count_text(whole)
                                : "records " + count_text(counted + 1) + " to " + count_text(whole);
    text += (whole == counted + 1 ? " lies" : " lie");
  } else {
    text = "a part of a record lies";
  }
  text += " beyond the counted points (" + count_text(over) + " bytes)";
  report(FindingKind::LeftOver, file, counted + 1, std::move(text));
}

void MapDatabaseReader::finish() {
  if (finished_) return;
  finished_ = true;
  index_length_ = index_->length_to_end();
  coordinate_length_ = coordinates_->length_to_end();
  if (!points_readable_) return;

  const std::size_t length = coordinate_record_length(variant_);
  const std::uint64_t index_records = saturating_add(counted_points_, 1);
  const std::uint64_t coordinate_records = saturating_add(counted_points_, kHeaderRecords);
  if (!index_short_ && index_length_ < saturating_mul(index_records, kIndexRecordLength)) {
    index_short_ = true;
    report_missing(DatabaseFile::Index, index_length_ / kIndexRecordLength,
                   index_length_ % kIndexRecordLength);
  }
  if (!coordinates_short_ && coordinate_length_ < saturating_mul(coordinate_records, length)) {
    coordinates_short_ = true;
    report_missing(DatabaseFile::Coordinate, coordinate_length_ / length,
                   coordinate_length_ % length);
  }
  report_left_over(DatabaseFile::Index, index_length_, kIndexRecordLength);
  report_left_over(DatabaseFile::Coordinate, coordinate_length_, length);
}

}  // namespace mapdb
