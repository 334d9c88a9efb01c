#pragma once
// Texts of the dump formats: coordinates and point rows in the shortest digits that read back
// as the same value (never "nan" or "inf" for what the file reals decode to), titles as the
// console shows their bytes, and the escapes of JSON and XML.

#include <string>
#include <string_view>

#include "mapdb/map_database.h"
#include "mapdb/map_database_reader.h"
#include "mapdb/real_text.h"

namespace mapdb {

// A coordinate of the variant: an 8-byte real (geographic) or a 4-byte one (planar).
void append_coordinate(std::string& out, MapVariant variant, double x);

// One point as a row of fields: identifier, code, first and last record, the two
// coordinates; `missing` stands for both coordinates when the point has no coordinate record.
void append_point_row(std::string& out, const PointEntry& point, MapVariant variant, char separator,
                      std::string_view missing);

// The title's bytes in UTF-8: printable ASCII as it is, every other byte as the glyph the
// console shows for it.
std::string title_text(std::string_view bytes);
// A JSON string, quoted, of UTF-8 text.
std::string json_string(std::string_view text);
// UTF-8 text with the XML markup characters escaped.
std::string xml_text(std::string_view text);

// Where a finding is and what it says: "XY.NDX record 3: ..." or, for a finding about the
// file as a whole or records left over, "XY.LSF: ...".
std::string finding_place(const Finding& finding, const std::string& index_file,
                          const std::string& coordinate_file);

// The names of the variant and of its coordinate columns (the corner rows are named by
// corner_name).
const char* variant_name(MapVariant variant) noexcept;
const char* first_coordinate_name(MapVariant variant) noexcept;   // latitude, X
const char* second_coordinate_name(MapVariant variant) noexcept;  // longitude, Y

}  // namespace mapdb
