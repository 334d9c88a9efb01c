/*
 * Builds message text from the raw bytes of a line and from numbers. printable decides what can be
 * shown, asking utf8_length for whole characters and byte_name for the rest; quoted wraps its
 * result, and the other functions format numbers and columns.
 */
#include "points/message_text.h"

#include <cmath>
#include <cstdio>

namespace mapdb {
namespace {

// The length of the UTF-8 sequence starting at text[i], or 0 when none well formed does.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  std::size_t n = 0;
  // C0, C1, F5 and up and a stray continuation byte (80-BF) start no sequence and give 0.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text must be caught before its bytes are read.
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

}  // namespace

std::string byte_name(unsigned char c) {
  switch (c) {
    case 0:
      return "NUL";
    case '\t':
      return "TAB";
    case '\r':
      return "CR";
    case '\n':
      return "LF";
    case 0x1A:
      return "Ctrl-Z";
    case 0x1B:
      return "ESC";
    case 0x7F:
      return "DEL";
    default:
      break;
  }
  if (c >= 32 && c < 127) return {};
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "byte %02X", c);
  return buffer;
}

std::string printable(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Tested before utf8_length, which accepts these three bytes and would have them copied
      // unseen.
      if (text.substr(i, 3) == "\xEF\xBB\xBF") {
        out += "<byte-order mark>";  // a character without a glyph
        i += 3;
        continue;
      }
      if (const std::size_t n = utf8_length(text, i); n > 0) {
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    }
    // A high byte outside a sequence lands here alone, so a lone B0 is written as "byte B0" in
    // angle brackets.
    const std::string name = byte_name(c);
    if (name.empty()) {
      out += static_cast<char>(c);
    } else {
      out += "<" + name + ">";
    }
    ++i;
  }
  return out;
}

std::string quoted(std::string_view text) {
  std::string out(1, '"');
  out += printable(text);
  out += '"';
  return out;
}

std::string number_text(double x) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.10g", x);
  return buffer;
}

std::string metres_text(double metres) {
  char buffer[40];
  // The sign is dropped: -0.9 gives "0.90 m".
  std::snprintf(buffer, sizeof buffer, "%.2f m", std::fabs(metres));
  return buffer;
}

std::string count_text(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::size_t column_of(std::string_view line, std::size_t offset) {
  std::size_t column = 1;
  // An offset past the end gives the column after the last character. In "48° 12" as UTF-8 the 1
  // has byte offset 5 and, as the second byte of the degree sign does not count, column 5.
  for (std::size_t i = 0; i < offset && i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

}  // namespace mapdb
