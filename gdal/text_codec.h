#pragma once
// The text a GDAL user reads and gives for a data base: titles, stored one byte a character
// in the PC character set, as UTF-8; corner tables as "X Y,X Y,X Y,X Y".

#include <optional>
#include <string>

#include "mapdb/map_database.h"

namespace mapdb::gdal {

// The stored title as UTF-8, trailing blanks dropped (a title is padded with them).
std::string title_to_utf8(const std::string& stored);
// The title to store: each character as its byte, cut or padded with blanks to the title
// length as the builders do. Characters the character set lacks become '?'; `lossy` says so.
std::string title_from_utf8(const std::string& text, MapVariant variant, bool& lossy);

// The corners in their stored order as X Y pairs (X the longitude in a geographic data base),
// every value written so that it reads back exactly.
std::string corners_text(MapVariant variant, const CornerTable& corners);
// The inverse; nullopt when the text is not four pairs of numbers.
std::optional<CornerTable> parse_corners(MapVariant variant, const std::string& text);

}  // namespace mapdb::gdal
