/*
 * Feeds hand-built records to the data base checks and compares the findings, as finished texts,
 * with the expected ones. A fresh Findings object gathers what each checked record reports;
 * index_record encodes plain floats into a record, and invalid bytes are copied over the result.
 * The header check yields the point count and the last record in use, and the other checks take
 * such values to judge point records and to tell missing records from left-over ones.
 */
#include "mapdb/record_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "mapdb/file_real.h"
#include "mapdb/findings.h"

namespace mapdb {
namespace {

// The findings a check reports, each as its place and text.
struct Findings {
  std::vector<Finding> found;
  // The callback holds this, so a Findings must stay where it was made; after a copy or move it
  // would still add to the old object's vector.
  FindingReport report{[this](const Finding& finding) { found.push_back(finding); }};

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Finding& finding : found) out.push_back(finding_place(finding, "XY.NDX", "XY.LSF"));
    return out;
  }
};

using IndexRecord = std::array<std::uint8_t, kIndexRecordLength>;

IndexRecord index_record(std::array<float, 5> fields) {
  IndexRecord record{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Field i lies at byte 4 x i, so the point code is at 8 and the zero field at 16. The encoded
    // array is a temporary that lives until the end of this statement, long enough for the copy.
    std::memcpy(record.data() + 4 * i, encode_real4(fields[i]).data(), 4);
  }
  return record;
}

// A field whose bytes are no file real: exponent byte 0 under a mantissa.
constexpr FileReal4 kBadZero = {1, 0, 0, 0};
// One whose exponent lies below the smallest single.
constexpr FileReal4 kTooSmall = {0, 0, 0, 2};

TEST(RecordChecks, IndexHeaderMessages) {
  const std::string pre = "XY.NDX record 1: ";
  struct Case {
    std::array<float, 5> fields;
    std::vector<std::string> texts;
    bool readable;
    // The larger of the header's last record and 5 + the point count: 8 against 7 gives 8, and 4
    // against 7 gives 7. It is -1 when the count is unusable.
    float last_in_use;
  } cases[] = {
      {{2, 5, 7, 0, 0}, {}, true, 7},
      {{2.5f, 5, 7.5f, 0, 0},
       {pre + "the point count 2.5 is not a whole number",
        pre + "the last coordinate record 7.5 is not a whole number"},
       false,
       -1},
      {{-1, 5, 4, 0, 0}, {pre + "the point count -1 is negative"}, false, -1},
      {{2, 4, 8, 0, 0},
       {pre + "the header record count is 4, not 5",
        pre + "the last coordinate record 8 is not 5 + the point count, 7"},
       true,
       8},
      // A last record before the points: the count tells where they end.
      {{2, 5, 4, 0, 0},
       {pre + "the last coordinate record 4 is not 5 + the point count, 7"},
       true,
       7},
  };
  for (const Case& c : cases) {
    Findings findings;
    const IndexRecord record = index_record(c.fields);
    const HeaderReading reading = check_index_header(record.data(), findings.report);
    EXPECT_EQ(findings.texts(), c.texts) << c.fields[0];
    EXPECT_EQ(reading.points_readable, c.readable) << c.fields[0];
    EXPECT_EQ(reading.last_in_use, c.last_in_use) << c.fields[0];
  }
}

TEST(RecordChecks, FieldsThatAreNoFileRealsAreNamed) {
  IndexRecord header = index_record({2, 5, 7, 0, 0});
  std::memcpy(header.data(), kBadZero.data(), 4);
  // Exponent byte 2 stands for 2^-127, as 81 hex stands for 2^0; the smallest normal single is
  // 2^-126.
  std::memcpy(header.data() + 16, kTooSmall.data(), 4);
  Findings findings;
  const HeaderReading reading = check_index_header(header.data(), findings.report);
  EXPECT_FALSE(reading.points_readable);
  // A bad count does not end the check: the zero field is still reported. The last record 7 draws
  // no finding, since there is no count to compare it with.
  EXPECT_EQ(findings.texts(),
            (std::vector<std::string>{
                "XY.NDX record 1: the point count is not a valid file real (exponent byte 0 with "
                "other bytes not 0)",
                "XY.NDX record 1: the zero field (bytes 17 to 20) is not a valid file real "
                "(exponent below the range of a 4-byte real)"}));

  IndexRecord point = index_record({7, 7, 1, 42, 0});
  std::memcpy(point.data() + 8, kBadZero.data(), 4);
  Findings point_findings;
  PointEntry entry;
  // Ordinal 2 puts the point in index record 3, the number the text names, because record 1 is the
  // header.
  entry.ordinal = 2;
  check_index_record(point.data(), 8, entry, point_findings.report);
  EXPECT_EQ(point_findings.texts(),
            std::vector<std::string>{"XY.NDX record 3: the point code is not a valid file real "
                                     "(exponent byte 0 with other bytes not 0)"});
}

TEST(RecordChecks, IndexRecordMessages) {
  // Point 2 in index record 3 owns coordinate record 7; records up to 8 are in use.
  const std::string pre = "XY.NDX record 3: ";
  // A field that fails a basic test hides the later comparison: 5 to 9 is reported as out of range
  // but not also as differing from record 7, and 8 to 7 just as reversed.
  struct Case {
    std::array<float, 5> fields;
    std::vector<std::string> texts;
  } cases[] = {
      {{7, 7, 1, 42, 0}, {}},
      {{6, 6, 1, 42, 0}, {pre + "it names coordinate records 6 to 6, but point 2 has record 7"}},
      {{7.5f, 7, 1, 42, 0}, {pre + "the first coordinate record 7.5 is not a whole number"}},
      {{5, 9, 1, 42, 0},
       {pre + "the first coordinate record 5 lies outside records 6 to 8",
        pre + "the last coordinate record 9 lies outside records 6 to 8"}},
      {{8, 7, 1, 42, 0}, {pre + "the last coordinate record 7 comes before the first, 8"}},
      {{7, 7, 1, 42, 1}, {pre + "the zero field holds 1, not 0"}},
  };
  for (const Case& c : cases) {
    Findings findings;
    PointEntry point;
    point.ordinal = 2;
    const IndexRecord record = index_record(c.fields);
    check_index_record(record.data(), 8, point, findings.report);
    EXPECT_EQ(findings.texts(), c.texts) << c.fields[0] << " " << c.fields[1];
    // The identifier is taken over in each case, whatever is wrong with the other fields.
    EXPECT_EQ(point.identifier, 42.0f);
    EXPECT_EQ(findings.report.problem_count(), c.texts.size());
  }
}

TEST(RecordChecks, CoordinateRecordMessagesNameTheCornerOrThePoint) {
  std::array<std::uint8_t, 16> planar{};
  std::memcpy(planar.data() + 4, kTooSmall.data(), 4);  // Y
  std::array<std::uint8_t, 16> geographic{};
  geographic[0] = 1;  // latitude: a mantissa bit below the precision of a double
  // With this exponent byte the value is 1 + 2^-55, while a double just above 1 has steps of
  // 2^-52. With exponent byte 0 it would be a bad zero, a different finding.
  geographic[7] = 0x81;
  struct Case {
    MapVariant variant;
    std::uint64_t record;
    const std::uint8_t* bytes;
    std::string text;
  } cases[] = {
      {MapVariant::Planar, 2, planar.data(),
       "XY.LSF record 2: the Y of the upper left corner is not a valid 4-byte file real (exponent "
       "below the range of a 4-byte real)"},
      {MapVariant::Planar, 9, planar.data(),
       "XY.LSF record 9: the Y of point 4 is not a valid 4-byte file real (exponent below the "
       "range of a 4-byte real)"},
      {MapVariant::Geographic, 5, geographic.data(),
       "XY.LSF record 5: the latitude of the north-east corner is not a valid 8-byte file real "
       "(mantissa bits beyond the precision of an 8-byte real)"},
  };
  // Record 1 is the title, 2 to 5 are the corners and points start at 6, so record 9 is point 4.
  // The variant picks the words: upper left or north-west, Y or latitude.
  for (const Case& c : cases) {
    Findings findings;
    check_coordinate_record(c.variant, c.record, c.bytes, findings.report);
    EXPECT_EQ(findings.texts(), std::vector<std::string>{c.text});
  }
}

TEST(RecordChecks, MissingAndLeftOverRecords) {
  HeaderReading header;
  header.header.point_count = 3;
  header.counted_points = 3;
  struct Missing {
    DatabaseFile file;
    std::uint64_t present;
    std::uint64_t bytes_over;
    std::string text;
  } missing[] = {
      {DatabaseFile::Index, 2, 0,
       "XY.NDX record 3: missing: the file ends after record 2, but the header counts 3 points "
       "(index records 2 to 4)"},
      {DatabaseFile::Coordinate, 6, 7,
       "XY.LSF record 7: cut short: the file ends 7 bytes into it, but the header counts 3 points "
       "(coordinate records 6 to 8)"},
  };
  // The first record not wholly there is named: 6 whole records and 7 bytes make it record 7, cut
  // short. With index records 1 and 2 present, 3 and 4 are missing, yet one finding stands for
  // both.
  for (const Missing& c : missing) {
    Findings findings;
    report_missing(c.file, c.present, c.bytes_over, header, findings.report);
    EXPECT_EQ(findings.texts(), std::vector<std::string>{c.text});
    EXPECT_EQ(findings.found.at(0).kind, FindingKind::Missing);
    EXPECT_EQ(findings.report.problem_count(), 1u);
  }

  // Two points: index records 1 to 3 are counted, 60 bytes.
  struct LeftOver {
    std::uint64_t length;
    std::vector<std::string> texts;
  } left_over[] = {
      {60, {}},
      {70, {"XY.NDX: a part of a record lies beyond the counted points (10 bytes)"}},
      {80, {"XY.NDX: record 4 lies beyond the counted points (20 bytes)"}},
      {110, {"XY.NDX: records 4 to 5 lie beyond the counted points (50 bytes)"}},
  };
  // The byte count takes in everything past 60, the record range just whole records: a length of
  // 110 leaves 50 bytes, so records 4 to 5 are named and the last 10 bytes get no number.
  for (const LeftOver& c : left_over) {
    Findings findings;
    report_left_over(DatabaseFile::Index, c.length, kIndexRecordLength, 2, findings.report);
    EXPECT_EQ(findings.texts(), c.texts) << c.length;
    EXPECT_EQ(findings.report.problem_count(), 0u) << "left-over records are no fault";
  }
}

}  // namespace
}  // namespace mapdb
