#pragma once
// Texts of the dump formats: point rows in the shortest digits that read back as the same
// value (never "nan" or "inf" for what the file reals decode to), and the escapes of JSON and
// XML.

#include <string>
#include <string_view>

#include "mapdb/map_database.h"
#include "mapdb/point_record.h"

namespace mapdb {

// One point as a row of fields: identifier, code, first and last record, the two
// coordinates; `missing` stands for both coordinates when the point has no coordinate record.
void append_point_row(std::string& out, const PointEntry& point, MapVariant variant, char separator,
                      std::string_view missing);

// A JSON string, quoted, of UTF-8 text.
std::string json_string(std::string_view text);
// UTF-8 text with the XML markup characters escaped.
std::string xml_text(std::string_view text);

}  // namespace mapdb
