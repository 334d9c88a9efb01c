#pragma once
// Reals as text: the shortest digits that read back as the same value, in plain notation from
// 1 up to 10^16, where an exponent would only save the zeros of a whole number ("2000000",
// not "2e+06"), and with an exponent elsewhere ("34.875", "1e+30", "1.5e-05").

#include <cstddef>
#include <string>

namespace mapdb {

// The room write_real may need: the longest text of a double ("-2.2250738585072014e-308")
// and more.
inline constexpr std::size_t kRealTextRoom = 32;

// The text at `at`, which has kRealTextRoom characters of room; returns its end.
char* write_real(char* at, float x) noexcept;
char* write_real(char* at, double x) noexcept;
void append_real(std::string& out, float x);
void append_real(std::string& out, double x);
std::string real_text(float x);
std::string real_text(double x);

}  // namespace mapdb
