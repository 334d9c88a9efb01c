#include "points/identifier_register.h"

#include <string>

#include "mapdb/real_text.h"

namespace mapdb {
namespace {

constexpr std::size_t kSmall = 100000;
constexpr std::size_t kMostOther = 1 << 20;

}  // namespace

std::optional<std::uint64_t> IdentifierRegister::note(float identifier, std::uint64_t line) {
  if (identifier >= 0.0f && identifier < static_cast<float>(kSmall) &&
      identifier == static_cast<float>(static_cast<std::uint32_t>(identifier))) {
    if (small_.empty()) small_.resize(kSmall, 0);
    std::uint64_t& first = small_[static_cast<std::size_t>(identifier)];
    if (first != 0) return first;
    first = line;
    return std::nullopt;
  }
  if (const auto it = other_.find(identifier); it != other_.end()) return it->second;
  if (other_.size() < kMostOther) other_.emplace(identifier, line);
  return std::nullopt;
}

std::string identifier_again_text(float identifier, std::uint64_t first_line) {
  return "identifier " + real_text(identifier) + " again: the point of line " +
         std::to_string(first_line) + " has it too";
}

}  // namespace mapdb
