/*
 * Tells whether a point's identifier came before, and on which line, and words the warning.
 * Looking up and recording are one step in note, so each point is passed once, in file order.
 * Lines must count from 1, since a stored 0 marks an empty slot.
 */
#include "points/identifier_register.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "mapdb/real_text.h"

namespace mapdb {
namespace {

constexpr float kWholeLimit = 16777216.0f;  // 2^24: every whole number below it is a float
constexpr std::size_t kMostOther = 1 << 16;

}  // namespace

std::optional<std::uint64_t> IdentifierRegister::note(float identifier, std::uint64_t line) {
  // The range is tested before the cast, which is undefined for a float that does not fit.
  if (identifier >= 0.0f && identifier < kWholeLimit &&
      identifier == static_cast<float>(static_cast<std::uint32_t>(identifier))) {
    const auto index = static_cast<std::size_t>(identifier);
    if (index >= whole_.size()) {
      std::size_t size = whole_.empty() ? 1024 : whole_.size();
      while (size <= index) size *= 2;
      whole_.resize(size, 0);
    }
    std::uint32_t& first = whole_[index];
    if (first != 0) return first;
    first = static_cast<std::uint32_t>(std::min<std::uint64_t>(line, UINT32_MAX));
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
