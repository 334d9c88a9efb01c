#pragma once
// How mapdbpoints writes what it found into its messages: the characters of a line as a
// technician sees them in an editor, numbers, and distances on the ground.

#include <cstddef>
#include <string>
#include <string_view>

namespace mapdb {

// A text for a message: printable characters as they are (UTF-8 sequences too); a byte that
// has no glyph by its name in angle brackets (<TAB>, <NUL>, <CR>, <LF>, <Ctrl-Z>, or
// <byte 9F>); a double quote or backslash as it is.
std::string printable(std::string_view text);
// The printable text in double quotes.
std::string quoted(std::string_view text);
// The name of a byte without a glyph ("TAB"), or nothing for one that has a glyph.
std::string byte_name(unsigned char c);
// A number for a message: up to ten significant digits.
std::string number_text(double x);
// A distance in metres for a message: two decimals ("0.90 m", "0.00 m").
std::string metres_text(double metres);
// "1 digit", "2 digits".
std::string count_text(std::size_t n, const char* one, const char* many);
// The column (from 1) of the byte at `offset`, counting characters as an editor does: the
// bytes that continue a UTF-8 sequence do not count.
std::size_t column_of(std::string_view line, std::size_t offset);

// Metres on the ground per second of latitude, on a sphere of the earth's mean radius.
inline constexpr double kMetresPerSecondOfLatitude = 30.87;

}  // namespace mapdb
