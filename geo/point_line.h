#pragma once
// The fixed columns of a geographic point line and what a line gives: geomapdb converts its
// point files with these, and mapdbpoints previews them with the very same functions.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "services/input/extended.h"

namespace mapdb {

// One field of a point line: its first column (from 1, at the first character of the item as
// delivered) and its width.
struct PointLineField {
  std::size_t column;
  std::size_t width;
};

inline constexpr PointLineField kIdentifierField{1, 5};
inline constexpr PointLineField kLatitudeDegreesField{6, 2};
inline constexpr PointLineField kLatitudeMinutesField{9, 2};
inline constexpr PointLineField kLatitudeSecondsField{12, 6};
inline constexpr PointLineField kLatitudeLetterField{18, 1};
inline constexpr PointLineField kLongitudeDegreesField{19, 3};
inline constexpr PointLineField kLongitudeMinutesField{23, 2};
inline constexpr PointLineField kLongitudeSecondsField{26, 6};
inline constexpr PointLineField kLongitudeLetterField{32, 1};
// The columns between the fields, blank in a well-formed line and never read.
inline constexpr std::array<std::size_t, 4> kSeparatorColumns{8, 11, 22, 25};
// The last column read.
inline constexpr std::size_t kLastPointLineColumn = 32;

// The characters of a field that exist in the line (possibly none).
std::string_view cut_field(std::string_view line, PointLineField field);

// The hemisphere signs: +1.0 for a letter N (E), in either case; -1.0 for anything else, the
// empty letter too.
double latitude_sign(std::string_view letter);
double longitude_sign(std::string_view letter);

// A point as the data base stores it: latitude and longitude in signed decimal degrees.
struct GeographicPoint {
  float identifier = 0.0f;
  double latitude = 0.0;
  double longitude = 0.0;
};

// Whether the identifier field (its first five characters, fewer in a shorter line) is not
// empty and all digits; a line whose field is not is dropped.
bool is_five_digit_identifier(std::string_view field) noexcept;

// sign x (|degrees| + |minutes| / 60 + |seconds| / 3600), summed in that order with 64-bit
// significand intermediates and rounded to an 8-byte real only at the end. Inline: it runs
// twice for every point.
inline constexpr Extended::Divisor kMinutesPerDegree{Extended::of(60.0)};
inline constexpr Extended::Divisor kSecondsPerDegree{Extended::of(3600.0)};
// m / 60 for the whole minutes m = 0 to 59, as the division gives them: nearly every line's
// minutes are one of these, and a look-up is faster than a division in integers.
inline constexpr std::array<Extended, 60> kWholeMinutesInDegrees = [] {
  std::array<Extended, 60> fractions{};
  for (std::uint64_t m = 0; m < fractions.size(); ++m) {
    fractions[m] = Extended::whole(m) / kMinutesPerDegree;
  }
  return fractions;
}();
[[gnu::always_inline]] inline double dms_to_degrees(double sign, double degrees, double minutes,
                                                    double seconds) {
  const double m = std::fabs(minutes);
  Extended fraction;
  // False for NaN too. Where the FPU divides, its division is as fast as the test.
  if (!Extended::kOnTheFpu && m < 60.0 && m == static_cast<double>(static_cast<int>(m))) {
    fraction = kWholeMinutesInDegrees[static_cast<std::size_t>(m)];
  } else {
    fraction = Extended::of(m) / kMinutesPerDegree;
  }
  const Extended sum = (Extended::of(std::fabs(degrees)) + fraction) +
                       Extended::of(std::fabs(seconds)) / kSecondsPerDegree;
  // The sign is +1 or -1: its product with the sum is exact, which the integers get by
  // turning the sign bit.
  if constexpr (Extended::kOnTheFpu) {
    return (Extended::of(sign) * sum).to_double();
  } else {
    return sum.negated_if(std::signbit(sign)).to_double();
  }
}

// The point a line gives; nothing when its first five characters are not five digits (the
// line is dropped). Raises 6 or 13 where a field's number does.
std::optional<GeographicPoint> convert_point_line(std::string_view line);

}  // namespace mapdb
