#pragma once
// The identifiers a file has given its points so far, to warn where one comes again: a data
// base holds every point, but a map that names two of them alike is seldom what was meant.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mapdb {

class IdentifierRegister {
 public:
  // Notes the identifier at `line`; the line where it was given first, if it was before.
  std::optional<std::uint64_t> note(float identifier, std::uint64_t line);

 private:
  // Whole identifiers below 2^24 (every one a geographic file can have, and the usual
  // planar ones) by value, the first line of each (0: none yet); any other by a map that
  // stops taking new ones when it is large.
  std::vector<std::uint32_t> whole_;
  std::unordered_map<float, std::uint64_t> other_;
};

// The warning about an identifier given again.
std::string identifier_again_text(float identifier, std::uint64_t first_line);

}  // namespace mapdb
