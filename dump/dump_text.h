#pragma once
// Texts of the dump formats: the escapes of JSON and XML.

#include <string>
#include <string_view>

#include "mapdb/map_database.h"
#include "mapdb/point_record.h"

namespace mapdb {

// A JSON string, quoted, of UTF-8 text.
std::string json_string(std::string_view text);
// UTF-8 text with the XML markup characters escaped.
std::string xml_text(std::string_view text);

}  // namespace mapdb
