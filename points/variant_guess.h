#pragma once
// Which builder a point file is for, told from the file itself when the command line does
// not say: the lines of its start are read as geographic or planar point lines, and the
// file is taken for one variant only when its lines leave no doubt.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "mapdb/map_database.h"

namespace mapdb {

// The lines looked at: no more than a point file's first lines need to tell.
inline constexpr std::size_t kGuessLines = 200;
// The bytes read to find them at most: point lines are short.
inline constexpr std::size_t kGuessBytes = 256 * 1024;

struct VariantGuess {
  std::optional<MapVariant> variant;  // none where the lines leave it open
  std::uint64_t lines = 0;            // lines looked at that are not empty
  std::uint64_t geographic = 0;       // fixed columns, or the loose geographic forms
  std::uint64_t planar = 0;           // identifier, X and Y: three numbers
};

// Looks at the first kGuessLines lines of `start`, the first bytes of the file; a last line
// without a line end counts only when `whole` says the file ends there. A variant is taken
// when more than half of the lines that are not empty read as it, and at least three times
// as many as read as the other.
VariantGuess guess_point_variant(std::string_view start, bool whole);

}  // namespace mapdb
