#pragma once
// The positions and lengths of a picture, in units of its page, with two decimals: the same
// text as "%.2f" gives, written without the C library's formatting (which costs several times
// the rest of a dot). A dot held back to be drawn later keeps its position as hundredths.

#include <cstdint>
#include <optional>
#include <string>

namespace mapdb {

// The room write_page_number may need: a double's whole part in plain digits and more.
inline constexpr std::size_t kPageNumberRoom = 320;

// The text at `at`, which has kPageNumberRoom characters of room; returns its end.
char* write_page_number(char* at, double x) noexcept;
void append_page_number(std::string& out, double x);

// x as the whole hundredths its text shows, the sign kept (-0.00 too); nothing when x is too
// large for them (beyond any page) or no number.
std::optional<std::int32_t> page_hundredths(double x) noexcept;
// The text of x from page_hundredths(x), the same as write_page_number(x); at has room for 16.
char* write_page_hundredths(char* at, std::int32_t hundredths) noexcept;

}  // namespace mapdb
