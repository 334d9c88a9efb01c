#pragma once
// What the data base does to the three numbers of a planar point: each is stored as a
// 4-byte real, and in the data base's own real format. The check and the repair both warn
// about the same moves.

#include <array>
#include <string>
#include <vector>

namespace mapdb {

// The values as the data base stores them and gives them back, from the 8-byte numbers read
// and their 4-byte reals; a warning for each value stored as 0 or moved by more than
// `tolerance`. Raises run-time error 6 for a value the data base's real cannot hold.
std::array<float, 3> planar_value_warnings(const std::array<double, 3>& read,
                                           const std::array<float, 3>& real4, double tolerance,
                                           std::vector<std::string>& warnings);

}  // namespace mapdb
