#include "dump/dump_text.h"

#include "services/console/terminal_glyphs.h"

namespace mapdb {
namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

void append_coordinate(std::string& out, MapVariant variant, double x) {
  if (variant == MapVariant::Geographic) {
    append_real(out, x);
  } else {
    append_real(out, static_cast<float>(x));  // held exactly: it was read as a single
  }
}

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
    append_coordinate(out, variant, point.a);
    out += separator;
    append_coordinate(out, variant, point.b);
  } else {
    out += missing;
  }
}

std::string title_text(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      append_utf8(out, cp437_glyph(byte));  // every glyph lies in the basic plane
    }
  }
  return out;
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

std::string finding_place(const Finding& finding, const std::string& index_file,
                          const std::string& coordinate_file) {
  std::string text = finding.file == DatabaseFile::Index ? index_file : coordinate_file;
  if (finding.record > 0 && finding.kind != FindingKind::LeftOver) {
    text += " record " + std::to_string(finding.record);
  }
  return text + ": " + finding.text;
}

const char* variant_name(MapVariant variant) noexcept {
  return variant == MapVariant::Geographic ? "geographic" : "planar";
}

const char* first_coordinate_name(MapVariant variant) noexcept {
  return variant == MapVariant::Geographic ? "latitude" : "x";
}

const char* second_coordinate_name(MapVariant variant) noexcept {
  return variant == MapVariant::Geographic ? "longitude" : "y";
}

}  // namespace mapdb
