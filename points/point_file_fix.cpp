#include "points/point_file_fix.h"

#include <optional>

#include "geo/point_line.h"
#include "points/geographic_line_warnings.h"
#include "points/loose_planar_line.h"
#include "points/loose_point_line.h"
#include "points/message_text.h"
#include "services/errors/runtime_error.h"
#include "services/files/block_reader.h"
#include "services/files/file.h"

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

class Fix {
 public:
  Fix(FileSystem& file_system, const std::string& name, MapVariant variant,
      const FixOutputSink& output, const FixLineSink& report)
      : reader_(File::open_input(file_system, name)),
        variant_(variant),
        output_(output),
        report_(report) {}

  FixSummary run() {
    while (next_line()) {
      ++summary_.lines;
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
    } else if (variant_ == MapVariant::Geographic) {
      const LooseReading reading = reads_right(line) ? LooseReading{} : read_loose_point_line(line);
      if (reads_right(line)) {
        fixed = line;
      } else if (reading.read) {
        fixed = reading.fixed;
        if (!reading.rounding.empty()) note += (note.empty() ? "" : ", ") + reading.rounding;
      } else {
        reason = reading.reason;
      }
    } else {
      const LoosePlanarReading reading = read_loose_planar_line(line);
      if (reading.read) {
        fixed = reading.fixed;
      } else {
        reason = reading.reason;
      }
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
      return true;
    }
    write_as(fixed, note);
    return true;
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
    if (!long_line_) output_(line_);
    ++summary_.left;
    report_(fixed);
  }

  BlockReader reader_;
  MapVariant variant_;
  const FixOutputSink& output_;
  const FixLineSink& report_;
  std::string line_;
  std::string kept_start_;  // the start of a long line, for the report
  bool long_line_ = false;
  FixSummary summary_;
};

}  // namespace

FixSummary fix_point_file(FileSystem& file_system, const std::string& name, MapVariant variant,
                          const FixOutputSink& output, const FixLineSink& report) {
  Fix fix(file_system, name, variant, output, report);
  return fix.run();
}

}  // namespace mapdb
