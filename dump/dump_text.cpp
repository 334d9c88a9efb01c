#include "dump/dump_text.h"

#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"

namespace mapdb {

void append_point_row(std::string& out, const PointEntry& point, MapVariant variant, char separator,
                      std::string_view missing) {
  append_real(out, point.identifier);
  out += separator;
  append_real(out, point.code);
  out += separator;
  append_real(out, point.first);
  out += separator;
  append_real(out, point.last);
  out += separator;
  if (point.has_coordinates) {
    append_coordinate(out, variant, point.latitude_or_x);
    out += separator;
    append_coordinate(out, variant, point.longitude_or_y);
  } else {
    out += missing;
  }
}

std::string json_string(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string xml_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace mapdb
