/*
 * Sends each 4-byte real through the data base's encoding and back, then measures the result
 * against the 8-byte number read, so one difference covers both the narrowing and the change of
 * format.
 */
#include "points/planar_value_warnings.h"

#include <cmath>

#include "mapdb/file_real.h"
#include "points/message_text.h"
#include "services/errors/runtime_error.h"

namespace mapdb {

std::array<float, 3> planar_value_warnings(const std::array<double, 3>& read,
                                           const std::array<float, 3>& real4, double tolerance,
                                           std::vector<std::string>& warnings) {
  static constexpr const char* kNames[] = {"identifier", "X", "Y"};
  std::array<float, 3> values{};
  for (std::size_t i = 0; i < 3; ++i) {
    // A 4-byte real holds it, the data base's real does not.
    if (!is_encodable(real4[i])) raise_runtime_error(err::kOverflow);
    values[i] = decode_real4(encode_real4(real4[i]));
    const double moved = std::fabs(static_cast<double>(values[i]) - read[i]);
    // Tested apart from the tolerance: 1e-60 coming back as 0 has moved far less than 0.001, yet
    // nothing of it is left.
    if (values[i] == 0.0f && read[i] != 0.0) {
      warnings.push_back(std::string(kNames[i]) + " " + number_text(read[i]) +
                         " is too small for the data base: stored as 0");
    } else if (moved > tolerance) {
      // The sign that fabs dropped: 16777217 read and 16777216 stored gives a move of 1, reported
      // as lower.
      const bool lower = static_cast<double>(values[i]) < read[i];
      const std::string by =
          i == 0 ? number_text(moved) : metres_text(moved);  // X and Y are on the ground
      warnings.push_back(std::string(kNames[i]) + " " + number_text(read[i]) + " is stored as " +
                         number_text(values[i]) + " (" + by + (lower ? " lower" : " higher") +
                         "): a 4-byte real keeps about 7 digits");
    }
  }
  return values;
}

}  // namespace mapdb
