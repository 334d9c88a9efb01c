#include "mapdb/record_checks.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "mapdb/real_text.h"

namespace mapdb {
namespace {

// Point counts up to which a message names the records they take.
constexpr std::uint64_t kCountedRangeShown = std::uint64_t{1} << 32;

std::string count_text(std::uint64_t n) {
  return std::to_string(n);
}

// From 2^23 up every float is whole; below, a whole one survives the trip through an integer.
// Twice for every point: cheaper than floor, which is a call on most CPUs.
bool is_whole(float x) {
  return std::isfinite(x) &&
         (std::fabs(x) >= 0x1p23f || static_cast<float>(static_cast<std::int32_t>(x)) == x);
}

// Whether the four bytes are a 4-byte file real: an exponent byte of 3 or more, or all zero.
bool is_sound_real4(const std::uint8_t* bytes) noexcept {
  return bytes[3] >= 3 || (bytes[0] | bytes[1] | bytes[2] | bytes[3]) == 0;
}

const char* file_suffix(DatabaseFile file) {
  return file == DatabaseFile::Index ? "index" : "coordinate";
}

// Checks the five file reals of an index record, record number `record`; valid[i] tells
// whether field i is one.
void check_index_fields(const std::uint8_t* bytes, std::uint64_t record,
                        const char* const (&names)[5], bool (&valid)[5], FindingReport& report) {
  // Nearly every record's fields are all sound: told at once, and only the other records'
  // fields looked at one by one, for their faults.
  bool all_sound = true;
  for (int i = 0; i < 5; ++i) all_sound &= is_sound_real4(bytes + 4 * i);
  if (all_sound) {
    for (bool& v : valid) v = true;
    return;
  }
  for (int i = 0; i < 5; ++i) {
    const std::string_view fault = file_real_fault(real4_at(bytes + 4 * i));
    valid[i] = fault.empty();
    if (!valid[i]) {
      report.problem(DatabaseFile::Index, record, [&] {
        return std::string("the ") + names[i] + " is not a valid file real (" + std::string(fault) +
               ")";
      });
    }
  }
}

}  // namespace

// The limit is tested before the cast because converting a float of 2^64 or more to 64 bits is
// undefined. So is converting NaN or -1 and below, which the caller must rule out first, as
// check_index_header does.
std::uint64_t whole_count(float x) noexcept {
  if (x >= 0x1p64f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(x);
}

std::string_view file_real_fault(const FileReal4& bytes) noexcept {
  if (is_sound_real4(bytes.data())) return {};
  if (bytes[3] == 0) return "exponent byte 0 with other bytes not 0";
  return "exponent below the range of a 4-byte real";
}

std::string_view file_real_fault(const FileReal8& bytes) noexcept {
  if (bytes[7] == 0) {
    for (int i = 0; i < 7; ++i) {
      if (bytes[i] != 0) return "exponent byte 0 with other bytes not 0";
    }
    return {};
  }
  // Byte 0 holds the lowest mantissa bits, and the mask picks the three that must be clear: 0x08
  // passes, 0x0C is a fault.
  if ((bytes[0] & 7u) != 0) return "mantissa bits beyond the precision of an 8-byte real";
  return {};
}

HeaderReading check_index_header(const std::uint8_t* record, FindingReport& report) {
  // Bytes 13 to 20 carry what the writer's buffer held: the identifier of the last point
  // written and a zero field, or zero bytes. Their values mean nothing to a reader, but they
  // are file reals all the same, and a fault in them is a fault of the file.
  static const char* const names[5] = {
      "point count", "header record count", "last coordinate record",
      "last point identifier (bytes 13 to 16)", "zero field (bytes 17 to 20)"};
  bool valid[5];
  check_index_fields(record, 1, names, valid, report);
  HeaderReading reading;
  IndexHeader& header = reading.header;
  // Faulty fields are decoded and returned too, so a caller must look at points_readable before it
  // relies on the point count.
  header.point_count = decode_real4(real4_at(record));
  header.header_record_count = decode_real4(real4_at(record + 4));
  header.last_coordinate_record = decode_real4(real4_at(record + 8));

  const float count = header.point_count;
  if (valid[0]) {
    // The tests form a chain, so a count gives at most one finding: -1.5 is reported as not whole,
    // not also as negative.
    if (!is_whole(count)) {
      report.problem(DatabaseFile::Index, 1, [&] {
        return "the point count " + real_text(count) + " is not a whole number";
      });
    } else if (count < 0) {
      report.problem(DatabaseFile::Index, 1,
                     [&] { return "the point count " + real_text(count) + " is negative"; });
    } else {
      // This is the one place that sets the count; after any fault in it, counted_points stays 0
      // and points_readable false.
      reading.points_readable = true;
      reading.counted_points = whole_count(count);
    }
  }
  if (valid[1] && header.header_record_count != 5.0f) {
    report.problem(DatabaseFile::Index, 1, [&] {
      return "the header record count is " + real_text(header.header_record_count) + ", not 5";
    });
  }
  const float last = header.last_coordinate_record;
  // The header's own value wins even when it disagrees with the count. With 10 points and a last
  // record of 12, points may name records up to 12, and the mismatch is reported below. A last
  // record of 3 is no usable limit, so the count gives 15 instead.
  if (valid[2] && is_whole(last) && last >= 5.0f) {
    reading.last_in_use = last;
  } else if (reading.points_readable) {
    reading.last_in_use = 5.0f + count;
  }
  if (valid[2]) {
    if (!is_whole(last)) {
      report.problem(DatabaseFile::Index, 1, [&] {
        return "the last coordinate record " + real_text(last) + " is not a whole number";
      });
    } else if (reading.points_readable && static_cast<double>(last) != 5.0 + count) {
      report.problem(DatabaseFile::Index, 1, [&] {
        return "the last coordinate record " + real_text(last) + " is not 5 + the point count, " +
               real_text(5.0f + count);
      });
    }
  }
  return reading;
}

// The caller sets point.ordinal beforehand, as both the record number and the expected coordinate
// record come from it. The decoded fields stay in the point even when findings are reported.
void check_index_record(const std::uint8_t* bytes, float last_in_use, PointEntry& point,
                        FindingReport& report) {
  static const char* const names[5] = {"first coordinate record", "last coordinate record",
                                       "point code", "point identifier", "zero field"};
  const std::uint64_t record = point.ordinal + 1;
  decode_index_record(bytes, point);
  bool valid[5];
  check_index_fields(bytes, record, names, valid, report);

  // Stays true only while both numbers are valid, whole and within the limits. The comparisons
  // after the loop depend on it, so a number already reported does not bring a second finding
  // about order or place.
  bool in_range = valid[0] && valid[1];
  const std::pair<const char*, float> ends[2] = {{"first", point.first}, {"last", point.last}};
  for (int i = 0; i < 2; ++i) {
    const char* const name = ends[i].first;
    const float value = ends[i].second;
    if (!valid[i]) continue;
    if (!is_whole(value)) {
      report.problem(DatabaseFile::Index, record, [&] {
        return std::string("the ") + name + " coordinate record " + real_text(value) +
               " is not a whole number";
      });
      in_range = false;
    } else if (value < 6.0f || value > last_in_use) {
      // The records a point may name: after the corners, up to the last one in use.
      report.problem(DatabaseFile::Index, record, [&] {
        return std::string("the ") + name + " coordinate record " + real_text(value) +
               " lies outside records 6 to " + real_text(last_in_use);
      });
      in_range = false;
    }
  }
  // Order is judged before place, and only one of the two is reported. For point 3, whose record
  // is 8, the pair 9 and 8 is reported as reversed, while 8 and 9 is reported as naming the wrong
  // records.
  if (in_range && point.last < point.first) {
    report.problem(DatabaseFile::Index, record, [&] {
      return "the last coordinate record " + real_text(point.last) + " comes before the first, " +
             real_text(point.first);
    });
  } else if (in_range) {
    // Every point has exactly one coordinate record, at its place in the file.
    const double own = 5.0 + static_cast<double>(point.ordinal);
    if (point.first != own || point.last != own) {
      report.problem(DatabaseFile::Index, record, [&] {
        return "it names coordinate records " + real_text(point.first) + " to " +
               real_text(point.last) + ", but point " + count_text(point.ordinal) + " has record " +
               count_text(point.ordinal + 5);
      });
    }
  }
  // Judged apart from in_range, so a bad coordinate record number does not hide a nonzero value
  // here.
  if (valid[4] && point.zero != 0.0f) {
    report.problem(DatabaseFile::Index, record,
                   [&] { return "the zero field holds " + real_text(point.zero) + ", not 0"; });
  }
}

void check_coordinate_record(MapVariant variant, std::uint64_t record, const std::uint8_t* bytes,
                             FindingReport& report) {
  const bool geographic = variant == MapVariant::Geographic;
  // Both halves are tested, so a record can give two findings. The variant sets the width: the
  // second real starts at byte 8 or at byte 4.
  for (int half = 0; half < 2; ++half) {
    const std::string_view fault = geographic ? file_real_fault(real8_at(bytes + 8 * half))
                                              : file_real_fault(real4_at(bytes + 4 * half));
    if (fault.empty()) continue;
    // The texts are made only for a fault: most records have none.
    const char* const names[2] = {geographic ? "latitude" : "X", geographic ? "longitude" : "Y"};
    // Record must be 2 or more, because corners are numbered from 0 at record 2. Record 7 lies
    // past the header records and is named as point 2.
    const std::string what =
        record <= kHeaderRecords
            ? std::string("the ") + corner_name(variant, static_cast<int>(record - 2)) + " corner"
            : "point " + count_text(record - kHeaderRecords);
    report.problem(DatabaseFile::Coordinate, record, [&] {
      return std::string("the ") + names[half] + " of " + what + " is not a valid " +
             (geographic ? "8" : "4") + "-byte file real (" + std::string(fault) + ")";
    });
  }
}

// The caller has already found that the file is too short; the lengths are not compared here.
void report_missing(DatabaseFile file, std::uint64_t records_present, std::uint64_t bytes_over,
                    const HeaderReading& header, FindingReport& report) {
  const bool index = file == DatabaseFile::Index;
  const std::uint64_t first = index ? 2 : 6;
  const std::uint64_t counted_points = header.counted_points;
  // The index has one record before the points and the coordinate file has five: 10 points take
  // index records 2 to 11 and coordinate records 6 to 15.
  const std::uint64_t last_counted = saturating_add(counted_points, index ? 1 : kHeaderRecords);
  std::string counted =
      ", but the header counts " + real_text(header.header.point_count) + " points";
  // Above the limit the range is left out, which also keeps a saturated total out of the message.
  if (counted_points <= kCountedRangeShown) {
    counted += std::string(" (") + file_suffix(file) + " records " + count_text(first) + " to " +
               count_text(last_counted) + ")";
  }
  // The finding goes to the first record that is not whole. With 7 records and 12 bytes over, that
  // is record 8, cut short 12 bytes in.
  const std::uint64_t record = records_present + 1;
  if (bytes_over > 0) {
    report.report(FindingKind::Missing, file, record, [&] {
      return "cut short: the file ends " + count_text(bytes_over) + " bytes into it" + counted;
    });
  } else {
    report.report(FindingKind::Missing, file, record, [&] {
      return "missing: the file ends after record " + count_text(records_present) + counted;
    });
  }
}

void report_left_over(DatabaseFile file, std::uint64_t length, std::size_t record_length,
                      std::uint64_t counted_points, FindingReport& report) {
  const std::uint64_t counted =
      saturating_add(counted_points, file == DatabaseFile::Index ? 1 : kHeaderRecords);
  // A product that saturates is at least as large as any length, so such a count ends at the
  // return below with nothing reported.
  const std::uint64_t counted_bytes = saturating_mul(counted, record_length);
  if (length <= counted_bytes) return;
  const std::uint64_t whole = length / record_length;
  const std::uint64_t over = length - counted_bytes;
  std::string text;
  // Take 3 points and 20-byte records, so 4 records or 80 bytes are counted. A length of 110 gives
  // "record 5 lies" with 30 bytes, the partial record included; 130 gives "records 5 to 6 lie"
  // with 50. At 90 no further record is whole, so only a part is named, with 10 bytes.
  if (whole > counted) {
    text = whole == counted + 1 ? "record " + count_text(whole)
                                : "records " + count_text(counted + 1) + " to " + count_text(whole);
    text += (whole == counted + 1 ? " lies" : " lie");
  } else {
    text = "a part of a record lies";
  }
  text += " beyond the counted points (" + count_text(over) + " bytes)";
  // The lambda moves the text out, so it can supply the message only once.
  report.report(FindingKind::LeftOver, file, counted + 1, [&] { return std::move(text); });
}

}  // namespace mapdb
