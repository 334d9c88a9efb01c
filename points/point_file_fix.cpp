#include "points/point_file_fix.h"

#include <algorithm>
#include <array>
#include <optional>

#include "geo/point_line.h"
#include "points/geographic_line_warnings.h"
#include "points/identifier_register.h"
#include "points/loose_planar_line.h"
#include "points/loose_point_line.h"
#include "points/message_text.h"
#include "points/planar_value_warnings.h"
#include "services/errors/runtime_error.h"
#include "services/files/block_reader.h"
#include "services/files/file.h"
#include "services/input/number_grammar.h"
#include "xy/planar_point.h"

namespace mapdb {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
// A point line is a few dozen characters; longer lines are copied as they stream by.
constexpr std::size_t kLongestRead = 4096;

// Whether the builder reads the line as it stands, with nothing to warn about.
bool reads_right(std::string_view line) {
  if (line.find_first_of(",\"\x1A") != std::string_view::npos) return false;
  if (line.find('\0') != std::string_view::npos) return false;
  if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) return false;
  std::string_view text = line;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::optional<GeographicPoint> point;
  try {
    point = convert_point_line(text);
  } catch (const RuntimeError&) {
    return false;  // a number the builder stops at (6 or 13)
  }
  if (!point) return false;
  std::vector<std::string> warnings;
  geographic_line_warnings(text, warnings);
  return warnings.empty();
}

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A planar line of separators and empty quoted cells alone.
bool holds_no_number(std::string_view line) {
  if (line.find_first_not_of(" \t,;\"") != std::string_view::npos) return false;
  const LoosePlanarReading reading = read_loose_planar_line(line);
  return reading.read && reading.fixed.empty();
}

std::string outside_sheet(const FixOptions& options, double a, double b) {
  if (!options.sheet) return {};
  const SheetBounds& s = *options.sheet;
  if (a >= s.min_latitude_or_x && a <= s.max_latitude_or_x && b >= s.min_longitude_or_y &&
      b <= s.max_longitude_or_y)
    return {};
  return "the point lies outside the sheet (" + number_text(a) + ", " + number_text(b) + ")";
}

// What the check would warn about in a geographic line written as `text`; empty for none.
std::string geographic_verdict(std::string_view text, const FixOptions& options) {
  std::optional<GeographicPoint> point;
  try {
    point = convert_point_line(text);
  } catch (const RuntimeError& e) {
    return "geomapdb stops at this line with run-time error " + std::to_string(e.number());
  }
  if (!point) return "geomapdb drops the line";
  std::vector<std::string> warnings;
  geographic_line_warnings(text, *point, warnings);
  if (!warnings.empty()) return warnings.front();
  return outside_sheet(options, point->latitude, point->longitude);
}

// The same for a planar line of three numbers between commas.
std::string planar_verdict(std::string_view text, const FixOptions& options) {
  std::array<double, 3> read{};
  std::array<float, 3> real4{};
  std::vector<std::string> warnings;
  std::array<float, 3> values{};
  try {
    std::size_t from = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t comma = text.find(',', from);
      read[i] = scan_number(text.substr(from, comma - from)).value;
      real4[i] = planar_value(read[i]);
      from = comma + 1;
    }
    values = planar_value_warnings(read, real4, options.tolerance, warnings);
  } catch (const RuntimeError& e) {
    return "xymapdb stops at a number of this line with run-time error " +
           std::to_string(e.number());
  }
  if (!warnings.empty()) return warnings.front();
  return outside_sheet(options, values[1], values[2]);
}

class Fix {
 public:
  Fix(FileSystem& file_system, const std::string& name, const FixOptions& options,
      const FixOutputSink& output, const FixLineSink& report)
      : reader_(File::open_input(file_system, name)),
        options_(options),
        output_(output),
        report_(report) {}

  FixSummary run() {
    while (next_line()) {
      ++summary_.lines;
      std::string_view bare = line_;
      if (summary_.lines == 1 && bare.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bare.remove_prefix(kByteOrderMark.size());
      }
      if (options_.variant == MapVariant::Planar && !long_line_ && holds_no_number(bare)) {
        drop_empty_line();
        continue;
      }
      if (long_line_) {
        left("the line is longer than " + std::to_string(kLongestRead) +
             " characters: no point line is");
      } else if (!fix_line()) {
        continue;  // the end-of-file mark, left the last byte
      }
      output_(kLineEnd);
    }
    return summary_;
  }

 private:
  // xymapdb reads an empty line as the number 0, and stops at one at the end of its file:
  // such a line (or one of separators alone) is left out of the copy.
  void drop_empty_line() {
    FixedLine fixed;
    fixed.line = summary_.lines;
    fixed.changed = true;
    fixed.old_text = line_;
    fixed.note = "an empty line, which xymapdb reads as the number 0, removed";
    ++summary_.changed;
    report_(fixed);
  }

  // Reads the next line into line_ (a long one is copied out as it is read, its start kept);
  // false at the end of the file.
  bool next_line() {
    line_.clear();
    long_line_ = false;
    bool any = false;
    for (;;) {
      if (reader_.available() == 0 && !reader_.fill()) {
        if (any) summary_.line_ends_changed = true;  // the last line had no line end
        return any;
      }
      const char* from = reader_.data();
      const char* end = from + reader_.available();
      const char* stop = from;
      while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
      const std::string_view part(from, static_cast<std::size_t>(stop - from));
      reader_.advance(part.size());
      any = any || !part.empty();
      if (long_line_) {
        output_(part);
      } else {
        line_.append(part);
        if (line_.size() > kLongestRead) {
          long_line_ = true;
          kept_start_ = line_.substr(0, 80);
          output_(line_);
          line_.clear();
        }
      }
      if (stop == end) continue;
      const char c = *stop;
      reader_.advance(1);
      if (c == '\r' && (reader_.available() > 0 || reader_.fill()) && *reader_.data() == '\n') {
        reader_.advance(1);
      } else {
        summary_.line_ends_changed = true;
      }
      return true;
    }
  }

  // Writes the line, repaired where it can be; false for a last line that takes no line end.
  bool fix_line() {
    std::string_view line = line_;
    std::string note;
    if (summary_.lines == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      line.remove_prefix(kByteOrderMark.size());
      note = "the UTF-8 byte-order mark removed";
    }
    if (line == "\x1A" && reader_.available() == 0 && !reader_.fill()) {
      output_(line);  // the end-of-file mark of old editors: nothing follows it
      return false;
    }
    std::string reason;
    std::string fixed;
    if (is_blank(line)) {
      fixed = line;
    } else if (options_.variant == MapVariant::Geographic) {
      repair_geographic(line, fixed, note, reason);
    } else {
      repair_planar(line, fixed, note, reason);
    }
    if (reason.empty() && !fixed.empty() && !is_blank(fixed)) {
      const std::string again = identifier_again(fixed);
      if (!again.empty() && fixed != line_) {
        // Written as repaired, and listed: the builder stores both points.
        note += (note.empty() ? "" : "; ") + again;
        ++summary_.left;
        write_as(fixed, note, false);
        return true;
      }
      reason = again;
    }
    if (!reason.empty()) {
      if (note.empty()) {
        left(reason);
        return true;
      }
      // The mark goes all the same; the line counts as left as it was.
      note += "; " + reason;
      ++summary_.left;
      write_as(line, note, false);
      note_identifiers_left(line);
      return true;
    }
    write_as(fixed, note);
    return true;
  }

  // The identifier of a line written for the builder, where an earlier one has it too.
  std::string identifier_again(std::string_view fixed) {
    float identifier = 0.0f;
    if (options_.variant == MapVariant::Geographic) {
      const std::optional<GeographicPoint> point = convert_point_line(fixed);
      if (!point) return {};
      identifier = point->identifier;
    } else {
      identifier = planar_value(scan_number(fixed.substr(0, fixed.find(','))).value);
    }
    const std::optional<std::uint64_t> first = identifiers_.note(identifier, summary_.lines);
    return first ? identifier_again_text(identifier, *first) : std::string();
  }

  static void add_note(std::string& note, const std::string& more) {
    if (!more.empty()) note += (note.empty() ? "" : ", ") + more;
  }

  // The line as the builder needs it, or why it is left: the verdict of the check on what
  // would be written has the last word.
  void repair_geographic(std::string_view line, std::string& fixed, std::string& note,
                         std::string& reason) {
    if (reads_right(line)) {
      fixed = line;
    } else {
      LooseOptions loose;
      loose.drop_extra_columns = options_.drop_extra_columns;
      const LooseReading reading = read_loose_point_line(line, loose);
      if (!reading.read) {
        reason = reading.reason;
        return;
      }
      fixed = reading.fixed;
      add_note(note, reading.rounding);
    }
    reason = geographic_verdict(fixed, options_);
  }

  void repair_planar(std::string_view line, std::string& fixed, std::string& note,
                     std::string& reason) {
    const LoosePlanarReading reading = read_loose_planar_line(line, options_.drop_extra_columns);
    if (!reading.read) {
      reason = reading.reason;
      return;
    }
    fixed = reading.fixed;
    add_note(note, reading.note);
    if (!fixed.empty()) reason = planar_verdict(fixed, options_);
  }

  // Writes the line as given; a change from what was typed is reported (and counted).
  void write_as(std::string_view text, const std::string& note, bool counted = true) {
    output_(text);
    if (text == line_) return;
    FixedLine fixed;
    fixed.line = summary_.lines;
    fixed.changed = true;
    fixed.old_text = line_;
    fixed.new_text = text;
    fixed.note = note;
    if (counted) ++summary_.changed;
    report_(fixed);
  }

  // Copies the line as it stands.
  void left(const std::string& reason) {
    FixedLine fixed;
    fixed.line = summary_.lines;
    fixed.old_text = long_line_ ? kept_start_ : line_;
    fixed.note = reason;
    if (!long_line_) {
      output_(line_);
      note_identifiers_left(line_);
    }
    ++summary_.left;
    report_(fixed);
  }

  // The identifiers the builder still takes from a line left as it is: a later line that
  // gives one of them again is then listed as the check warns about it.
  void note_identifiers_left(std::string_view line) {
    if (options_.variant != MapVariant::Geographic) return;
    for (std::size_t from = 0; from <= line.size();) {
      const std::size_t comma = std::min(line.find(',', from), line.size());
      std::string_view item = line.substr(from, comma - from);
      while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
      try {
        if (const auto point = convert_point_line(item.substr(0, kLastPointLineColumn))) {
          identifiers_.note(point->identifier, summary_.lines);
        }
      } catch (const RuntimeError&) {
        return;  // the builder stops there
      }
      from = comma + 1;
    }
  }

  BlockReader reader_;
  const FixOptions& options_;
  const FixOutputSink& output_;
  const FixLineSink& report_;
  std::string line_;
  std::string kept_start_;  // the start of a long line, for the report
  bool long_line_ = false;
  IdentifierRegister identifiers_;
  FixSummary summary_;
};

}  // namespace

FixSummary fix_point_file(FileSystem& file_system, const std::string& name,
                          const FixOptions& options, const FixOutputSink& output,
                          const FixLineSink& report) {
  Fix fix(file_system, name, options, output, report);
  return fix.run();
}

}  // namespace mapdb
