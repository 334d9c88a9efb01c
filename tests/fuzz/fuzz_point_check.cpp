// Arbitrary bytes as a point file, checked as both builders read it: no crash, no hang, the
// points of the preview the very ones a plain read of the file gives, and every item tied to
// a line in file order. Repaired as --fix repairs it: every line it rewrites is one the
// builder reads without a warning, and the copy has a CR LF after every line; the check of
// the copy warns only about lines the repair listed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "geo/point_line.h"
#include "mapdb/file_real.h"
#include "points/geographic_line_warnings.h"
#include "points/point_check.h"
#include "points/point_file_fix.h"
#include "services/errors/runtime_error.h"
#include "services/files/channels.h"
#include "services/files/file_system.h"
#include "services/input/text_input.h"
#include "tests/support/memory_file_system.h"
#include "xy/planar_point.h"

namespace {

using namespace mapdb;

void check(bool condition) {
  if (!condition) std::abort();
}

// One file system for the whole run: the point file lives in memory.
testing::MemoryFileSystem files;

struct Point {
  float identifier;
  double a;
  double b;
  bool operator==(const Point&) const = default;
};

// The points a builder's own loop takes from the file, up to its end or its first error.
std::vector<Point> plain_read(const std::string& name, MapVariant variant) {
  std::vector<Point> points;
  Channels channels;
  open_text_input(channels, files, name, 1);
  TextInput& input = text_input_on(channels, 1);
  std::vector<ItemValue> values;
  PlanarReading planar;
  try {
    while (input.at_end() >= 0) {
      if (variant == MapVariant::Geographic) {
        input.read_items({ItemKind::Text}, values);
        if (auto p = convert_point_line(std::get<std::string>(values[0]))) {
          if (!is_encodable(p->latitude) || !is_encodable(p->longitude)) break;
          points.push_back({p->identifier, p->latitude, p->longitude});
        }
      } else {
        read_planar_point(input, planar);
        if (!is_encodable(planar.stored[0]) || !is_encodable(planar.stored[1]) ||
            !is_encodable(planar.stored[2]))
          break;
        points.push_back({planar.stored[0], planar.stored[1], planar.stored[2]});
      }
    }
  } catch (const RuntimeError&) {
  }
  return points;
}

bool same_value(double stored, double plain) {
  // The preview holds values as the data base gives them back: tiny ones become 0.
  return stored == plain || (stored == 0.0 && plain > -0x1p-126 && plain < 0x1p-126);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = "POINTS.TXT";
  files.put(name, std::string_view(reinterpret_cast<const char*>(data), size));

  for (MapVariant variant : {MapVariant::Geographic, MapVariant::Planar}) {
    PointCheckOptions options;
    options.variant = variant;
    std::vector<Point> previewed;
    std::uint64_t last_line = 1;
    const PointCheckSummary summary =
        check_point_file(files, name, options, [&](const CheckedItem& item) {
          check(item.line >= last_line);
          last_line = item.line;
          if (item.point)
            previewed.push_back({item.identifier, item.latitude_or_x, item.longitude_or_y});
        });
    check(summary.points == previewed.size());
    check(last_line <= summary.lines_read + 1);
    const std::vector<Point> plain = plain_read(name, variant);
    check(plain.size() == previewed.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      check(same_value(previewed[i].identifier, plain[i].identifier));
      check(same_value(previewed[i].a, plain[i].a));
      check(same_value(previewed[i].b, plain[i].b));
    }

    std::string copy;
    std::set<std::uint64_t> listed;  // the lines --fix left, or wrote and listed
    const FixSummary fixed = fix_point_file(
        files, name, variant, [&](std::string_view bytes) { copy.append(bytes); },
        [&](const FixedLine& line) {
          if (!line.changed || line.note.find("; ") != std::string::npos ||
              line.note.find(" again: ") != std::string::npos) {
            listed.insert(line.line);
          }
          if (!line.changed || line.note.find("; ") != std::string::npos) return;
          // A line of nothing but a byte-order mark and blanks is left blank.
          if (line.new_text.find_first_not_of(" \t") == std::string::npos) return;
          if (variant == MapVariant::Geographic) {
            check(line.new_text.size() == kLastPointLineColumn);
            const std::optional<GeographicPoint> p = convert_point_line(line.new_text);
            check(p.has_value());
            std::vector<std::string> warnings;
            geographic_line_warnings(line.new_text, warnings);
            check(warnings.empty());
            check(p->latitude >= -90.0 && p->latitude <= 90.0);
            check(p->longitude >= -180.0 && p->longitude <= 180.0);
          } else {
            check(line.new_text.find_first_of(" \t\r\n") == std::string::npos);
          }
        });
    check(fixed.changed + fixed.left <= fixed.lines);
    check(copy.empty() || copy.ends_with("\r\n") || copy.back() == '\x1A');

    // The check and the repair agree: a copy with nothing left passes the check, and in a
    // geographic copy every line the check warns about is one the repair listed.
    const std::string copy_name = "COPY.TXT";
    files.put(copy_name, copy);
    PointCheckOptions copy_options;
    copy_options.variant = variant;
    const PointCheckSummary copy_check =
        check_point_file(files, copy_name, copy_options, [&](const CheckedItem& item) {
          if (variant != MapVariant::Geographic) return;
          const bool warned =
              !item.warnings.empty() || (!item.point && item.dropped_reason != "empty line");
          if (!warned || listed.contains(item.line)) return;
          // An identifier given again where its first line was left as the builder reads it
          // (the repair cannot always tell what the builder takes from a line it leaves).
          const std::string& only = item.warnings.size() == 1 ? item.warnings[0] : "";
          const std::size_t at = only.find(" again: the point of line ");
          if (at != std::string::npos &&
              listed.contains(std::strtoull(only.c_str() + at + 26, nullptr, 10)))
            return;
          std::abort();
        });
    if (fixed.left == 0) check(copy_check.warnings == 0);
  }
  return 0;
}
