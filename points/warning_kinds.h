#pragma once
// Warnings sorted by kind, so that a report can say how often each slip occurs instead of
// repeating it: a kind is the warning without what varies from line to line (the text
// quoted from the line, values, what to write instead).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mapdb {

// The kind of a warning: up to its first ": ", quoted texts and values left out.
std::string warning_kind(std::string_view warning);

class WarningKinds {
 public:
  // The lines of a kind the report shows one by one; the rest it only counts.
  static constexpr std::uint64_t kShownPerKind = 100;
  static constexpr std::size_t kFirstLines = 5;

  struct Kind {
    std::string text;
    std::uint64_t count = 0;
    std::vector<std::uint64_t> first_lines;
  };

  // Notes a warned line; its count in its kind so far, this one included.
  std::uint64_t note(const std::string& warning, std::uint64_t line);
  // In the order they first came.
  const std::vector<Kind>& kinds() const noexcept { return kinds_; }

 private:
  static constexpr std::size_t kMostKinds = 10000;  // the rest go together
  std::vector<Kind> kinds_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace mapdb
