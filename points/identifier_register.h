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
  // Whole identifiers of up to five digits, as geographic files have them, by value; any
  // other by a map that stops taking new ones when it is large.
  std::vector<std::uint64_t> small_;
  std::unordered_map<float, std::uint64_t> other_;
};

// The warning about an identifier given again.
std::string identifier_again_text(float identifier, std::uint64_t first_line);

}  // namespace mapdb
