#include "points/variant_guess.h"

#include <algorithm>
#include <vector>

#include "geo/point_line.h"
#include "points/geographic_line_warnings.h"
#include "points/loose_planar_line.h"
#include "points/loose_point_line.h"
#include "services/errors/runtime_error.h"

namespace mapdb {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// No point line is longer; a longer one is neither kind.
constexpr std::size_t kLongestLine = 4096;

enum class LineKind { Empty, Geographic, Planar, Neither };

// A line the builder reads right in its fixed columns, with nothing to warn about.
bool is_fixed_geographic(std::string_view text) {
  if (text.find_first_of(",\"") != std::string_view::npos) return false;
  try {
    if (!convert_point_line(text)) return false;
  } catch (const RuntimeError&) {
    return false;  // a number the builder stops at
  }
  std::vector<std::string> warnings;
  geographic_line_warnings(text, warnings);
  return warnings.empty();
}

LineKind kind_of(std::string_view line) {
  std::size_t begin = 0;
  while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  std::size_t end = line.size();
  while (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  const std::string_view text = line.substr(begin, end - begin);
  if (text.empty()) return LineKind::Empty;
  if (text.size() > kLongestLine) return LineKind::Neither;
  // Three plain numbers first: a line of decimal degrees with signs reads both ways.
  if (read_loose_planar_line(text).read) return LineKind::Planar;
  if (is_fixed_geographic(text)) return LineKind::Geographic;
  const LooseShape shape = loose_point_shape(text);
  if (shape.split && (shape.letters > 0 || shape.marks > 0 || shape.numbers >= 6)) {
    return LineKind::Geographic;
  }
  return LineKind::Neither;
}

}  // namespace

VariantGuess guess_point_variant(std::string_view start, bool whole) {
  // The builders read no further than a Ctrl-Z.
  if (const std::size_t mark = start.find('\x1A'); mark != std::string_view::npos) {
    start = start.substr(0, mark);
    whole = true;
  }
  if (start.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    start.remove_prefix(kByteOrderMark.size());
  }
  VariantGuess guess;
  std::size_t at = 0;
  for (std::size_t looked = 0; looked < kGuessLines && at < start.size(); ++looked) {
    const std::size_t stop = start.find_first_of("\r\n", at);
    if (stop == std::string_view::npos && !whole) break;  // cut short by the bound
    const std::size_t end = stop == std::string_view::npos ? start.size() : stop;
    const LineKind kind = kind_of(start.substr(at, end - at));
    at = end;
    if (at < start.size() && start[at] == '\r') ++at;
    if (at < start.size() && start[at] == '\n') ++at;  // LF alone, or CR LF: one line end
    if (kind == LineKind::Empty) continue;
    ++guess.lines;
    if (kind == LineKind::Geographic) ++guess.geographic;
    if (kind == LineKind::Planar) ++guess.planar;
  }
  const std::uint64_t most = std::max(guess.geographic, guess.planar);
  const std::uint64_t least = std::min(guess.geographic, guess.planar);
  if (most * 2 > guess.lines && most >= 3 * least) {
    guess.variant = guess.geographic > guess.planar ? MapVariant::Geographic : MapVariant::Planar;
  }
  return guess;
}

}  // namespace mapdb
