#pragma once
// Reading a map data base back: both files streamed in blocks through the file seam, the
// variant given or told from the files, the header, title and corners decoded, then one point
// at a time. Whatever does not fit the layout the builders write is reported as a finding
// with its record number; garbage bytes never make the reader fail, only files it cannot
// open or read, and files too short to be a data base at all.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "mapdb/findings.h"
#include "mapdb/map_database.h"
#include "mapdb/point_record.h"
#include "mapdb/record_checks.h"
#include "mapdb/variant_evidence.h"

namespace mapdb {

class FileSystem;

// Why a data base could not be read at all.
enum class ReadFailure {
  FileError,       // a file that cannot be opened or read (the run-time error number says why)
  NotADatabase,    // too short to hold the header, title and corner records
  VariantUnknown,  // geographic or planar cannot be told from the files
};

class DatabaseReadError : public std::runtime_error {
 public:
  DatabaseReadError(ReadFailure failure, const std::string& message, int error_number = 0)
      : std::runtime_error(message), failure_(failure), error_number_(error_number) {}
  ReadFailure failure() const noexcept { return failure_; }
  int error_number() const noexcept { return error_number_; }

 private:
  ReadFailure failure_;
  int error_number_;
};

// How a variant was settled.
enum class VariantSource { Given, Content, Lengths };

class MapDatabaseReader {
 public:
  // Opens both files for reading and reads the header, title and corner records; findings go
  // to the sink as they are met, those of the kinds it wants when an interest is given.
  // Throws DatabaseReadError.
  MapDatabaseReader(FileSystem& file_system, const std::string& index_name,
                    const std::string& coordinate_name, std::optional<MapVariant> variant,
                    FindingSink sink = {}, FindingInterest interest = {});
  ~MapDatabaseReader();
  MapDatabaseReader(const MapDatabaseReader&) = delete;
  MapDatabaseReader& operator=(const MapDatabaseReader&) = delete;

  MapVariant variant() const noexcept { return variant_; }
  VariantSource variant_source() const noexcept { return variant_source_; }
  const IndexHeader& header() const noexcept { return header_.header; }
  // The title record as stored, one byte a character.
  const std::string& title() const noexcept { return title_; }
  const CornerTable& corners() const noexcept { return corners_; }

  // Whether the header's point count is a whole number of zero or more, so that the points
  // can be read at all.
  bool points_readable() const noexcept { return header_.points_readable; }
  // The next counted point; false after the last one, or where the index file ends early.
  bool next_point(PointEntry& point);
  // Reads the rest of both files: their lengths, the records missing and those left over.
  void finish();
  std::uint64_t index_length() const noexcept { return index_length_; }
  std::uint64_t coordinate_length() const noexcept { return coordinate_length_; }

  // Whether every counted point so far had both its records.
  bool complete() const noexcept { return !index_short_ && !coordinates_short_; }
  std::uint64_t problem_count() const noexcept { return report_.problem_count(); }

 private:
  class BlockFile;

  void read_header();
  void settle_variant(std::optional<MapVariant> variant);
  void read_title_and_corners();
  // The coordinate file holds `length` bytes, fewer than the `wanted` of its header records.
  [[noreturn]] void not_a_database(std::size_t length, std::size_t wanted) const;

  FileSystem& file_system_;
  std::string index_name_;
  std::string coordinate_name_;
  FindingReport report_;
  std::unique_ptr<BlockFile> index_;
  std::unique_ptr<BlockFile> coordinates_;

  MapVariant variant_ = MapVariant::Geographic;
  VariantSource variant_source_ = VariantSource::Given;
  HeaderReading header_;
  std::string title_;
  CornerTable corners_{};

  std::uint64_t points_read_ = 0;
  bool index_short_ = false;
  bool coordinates_short_ = false;
  bool finished_ = false;
  std::uint64_t index_length_ = 0;
  std::uint64_t coordinate_length_ = 0;
};

}  // namespace mapdb
