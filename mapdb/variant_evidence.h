#pragma once
// Telling a geographic data base from a planar one when the variant is not given: first by
// what its first coordinate records look like read either way, then by the file's length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "mapdb/map_database.h"

namespace mapdb {

// What tells the variant of a data base whose variant is not given: the first bytes of its
// coordinate file, what the index header counts, and the coordinate file's length.
struct VariantEvidence {
  std::string_view prefix;  // the first bytes of the coordinate file, kVariantPrefix or fewer
  std::optional<std::uint64_t> counted_points;  // the header's point count, when readable
  std::optional<std::uint64_t> last_record;     // the last coordinate record in use, if known
  std::optional<std::uint64_t> length;          // the whole file's length, when measured
};
// The title, the corners and the first 64 points of a geographic data base.
inline constexpr std::size_t kVariantPrefix = 16 * (5 + 64);

// Whether the first records read in that variant look like a data base: a title record with
// no control bytes, and corner and point records whose reals are all valid file reals between
// 2^-40 and 2^40 in magnitude, or zero.
bool content_fits(MapVariant variant, const VariantEvidence& evidence);
// The variant the file length fits: exactly the last record in use in one of them, or long
// enough only in the planar one. Nullopt when the lengths do not tell.
std::optional<MapVariant> variant_from_lengths(const VariantEvidence& evidence);

}  // namespace mapdb
