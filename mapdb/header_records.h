#pragma once
// The header records of the coordinate file, as the writer stores them and the reader takes
// them back: record 1 the title, records 2 to 5 the four corners as coordinate records.

#include <cstdint>
#include <string>

#include "mapdb/map_database.h"

namespace mapdb {

inline constexpr std::uint64_t kHeaderRecords = 5;

// The five records into `records` (kHeaderRecords coordinate records of the variant): the
// title cut or padded with blanks to the record length, then the corners. Raises 6 before
// anything is stored when a corner is beyond the variant's reals.
void encode_title_and_corners(MapVariant variant, const std::string& title,
                              const CornerTable& corners, std::uint8_t* records);

// The title (the record's bytes as they are) and the corners of the five records.
void decode_title_and_corners(MapVariant variant, const std::uint8_t* records, std::string& title,
                              CornerTable& corners) noexcept;

}  // namespace mapdb
