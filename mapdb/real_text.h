#pragma once
// Reals as text: the shortest digits that read back as the same value, in plain notation from
// 1 up to 10^16, where an exponent would only save the zeros of a whole number ("2000000",
// not "2e+06"), and with an exponent elsewhere ("34.875", "1e+30", "1.5e-05").

#include <string>

namespace mapdb {

void append_real(std::string& out, float x);
void append_real(std::string& out, double x);
std::string real_text(float x);
std::string real_text(double x);

}  // namespace mapdb
