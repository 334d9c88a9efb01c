/*
 * Replays a builder's reads of a point file and explains each result from the raw bytes behind it.
 * Every turn of the loop reads one item through the text input, has RawLines take the bytes up to
 * the input's offset, and builds values and warnings from the two. The item is then counted and
 * handed to the sink. Overflow, type mismatch and input past end close the loop and become the
 * stop in the summary, while other run-time errors go on to the caller.
 */
#include "points/point_check.h"

#include <cmath>
#include <string_view>
#include <variant>

#include "geo/point_line.h"
#include "mapdb/file_real.h"
#include "points/geographic_line_warnings.h"
#include "points/identifier_register.h"
#include "points/loose_planar_line.h"
#include "points/loose_point_line.h"
#include "points/message_text.h"
#include "points/planar_value_warnings.h"
#include "points/raw_lines.h"
#include "services/errors/runtime_error.h"
#include "services/files/channels.h"
#include "services/input/text_input.h"
#include "xy/planar_point.h"

namespace mapdb {
namespace {

// The builders read their point file on channel 1.
constexpr int kChannel = 1;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Compares the item's stored values, not the typed ones, so it must run after they are filled in.
void check_sheet(const PointCheckOptions& options, const CheckedItem& item,
                 std::vector<std::string>& warnings) {
  if (!options.sheet) return;
  const SheetBounds& s = *options.sheet;
  if (item.latitude_or_x >= s.min_latitude_or_x && item.latitude_or_x <= s.max_latitude_or_x &&
      item.longitude_or_y >= s.min_longitude_or_y && item.longitude_or_y <= s.max_longitude_or_y)
    return;
  warnings.push_back("the point lies outside the sheet");
}

// One reading of a point file, item by item, as the builder of the variant reads it.
class PointFileCheck {
 public:
  // Keeps references to the options and the sink, so both must outlive the check. The file is
  // opened here, so a failure to open it raises before run() starts.
  PointFileCheck(FileSystem& file_system, const std::string& name, const PointCheckOptions& options,
                 const CheckedItemSink& sink)
      : options_(options), sink_(sink), raw_(file_system) {
    open_text_input(channels_, raw_, name, kChannel);
    input_ = &text_input_on(channels_, kChannel);
  }

  PointCheckSummary run() {
    // Declared outside the try so that the catch can name the line where the failed item starts.
    std::uint64_t line = 1;
    try {
      while (input_->at_end() >= 0) {
        raw_.take_to(input_->offset());  // nothing, unless the last item left bytes behind
        line = raw_.line();
        CheckedItem item;
        item.line = line;
        if (options_.variant == MapVariant::Geographic) {
          read_geographic(item);
        } else {
          read_planar(item);
        }
        // Tested before the item is counted: with most_points at 3, the fourth point finds 3
        // points counted and stops the check, while a dropped line there still passes.
        if (item.point && summary_.points == options_.most_points) {
          raise_runtime_error(err::kOverflow);  // the point after the last record number
        }
        deliver(item);
      }
    } catch (const RuntimeError& e) {
      if (e.number() != err::kInputPastEnd && !stop_in_content(e)) throw;
      // The item being read when the error came is never delivered: it counts neither as a point
      // nor as dropped, and its own warnings are lost.
      summary_.stop_line = line;
      summary_.stop_text = "the builder stops here with run-time error " +
                           std::to_string(e.number()) + " \"" + e.text() + "\"";
      if (e.number() == err::kInputPastEnd && options_.variant == MapVariant::Planar) {
        // The failed read took no raw bytes, so this take holds what the unfinished point
        // consumed. A file of "1,2,3,4" leaves the 4 here, which is a digit; a final empty line
        // leaves none.
        summary_.stop_text += raw_.take_to(input_->offset()).holds_digits
                                  ? ": the file's numbers are not a multiple of three "
                                    "(identifier, X and Y for each point)"
                                  : ": an empty line at the end of the file: delete it";
      }
      ++summary_.warnings;
    }
    // Runs after a stop too, so that the lines read are still counted, and before the close,
    // because it asks the input for its offset.
    finish_file();
    channels_.close_quietly();
    return summary_;
  }

 private:
  // Errors of the content of a file (a number out of range, a bad type suffix), not of the
  // file system, which the caller reports as a file that cannot be read.
  static bool stop_in_content(const RuntimeError& e) {
    return e.number() == err::kOverflow || e.number() == err::kTypeMismatch;
  }

  void read_geographic(CheckedItem& item) {
    // As the builder reads it: no more of the line than its last column.
    const std::string_view text = input_->read_text(kLastPointLineColumn);
    // The text alone does not show dropped blanks, the character that ended the item or the line
    // ends inside quotes; the raw item does.
    const RawItem& raw = raw_.take_to(input_->offset());
    const std::optional<GeographicPoint> point = convert_point_line(text);
    auto& warnings = item.warnings;
    const bool mark = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (mark) {
      warnings.push_back(item.line == 1 ? "the file starts with a UTF-8 byte-order mark, which "
                                          "shifts the columns by 3: save the file without it"
                                        : "the line starts with a UTF-8 byte-order mark, which "
                                          "shifts its columns by 3: delete it");
    }
    if (raw.leading_gap > 0 && !text.empty()) {
      item.notes.push_back(count_text(raw.leading_gap, "blank or TAB", "blanks or TABs") +
                           " before the line dropped: its columns count from the first "
                           "character after them");
    }
    if (raw.last == ',') {
      warnings.push_back(
          "a comma ends the line here: the rest of the line is read as the next point line");
    }
    if (const std::uint64_t spanned = raw.inner_line_ends; spanned > 0) {
      warnings.push_back("a double quote makes one item of " + std::to_string(spanned + 1) +
                         " lines");
    }
    if (!point) {
      item.dropped_reason = text.empty() ? "empty line"
                                         : "columns 1-5 hold \"" +
                                               printable(cut_field(text, kIdentifierField)) +
                                               "\", not a five-digit identifier";
      // Marks the dropped line as warned about even when its list of warnings stays empty; an
      // empty line gets no such mark.
      if (!text.empty()) {
        dropped_warned_ = true;
        if (!mark) put_geographic_slip(item, raw);
      }
      return;
    }
    item.point = true;
    geographic_line_warnings(text, *point, warnings);
    // From here on the sheet check and the search for repeated identifiers see what a reader of
    // the data base would get back.
    item.identifier = stored(point->identifier);
    item.latitude_or_x = stored(point->latitude);
    item.longitude_or_y = stored(point->longitude);
    // A slip is looked for only when something was already warned about. The sheet check comes
    // later, so a point that is merely outside the sheet starts no such search.
    if (!warnings.empty() && !mark) put_geographic_slip(item, raw);
    check_sheet(options_, item, warnings);
  }

  // The slip in a line the builder misreads, first, when the line can be read loosely.
  void put_geographic_slip(CheckedItem& item, const RawItem& raw) {
    // The loose reading works on the whole current line, which matches the item only if the item
    // starts that line and stays within it.
    if (!raw.starts_line || raw.inner_line_ends > 0) return;
    const LooseReading reading = read_loose_point_line(raw_.current_line());
    const std::string& slip = reading.read ? reading.slip : reading.telling ? reading.reason : "";
    if (slip.empty()) return;
    item.warnings.insert(item.warnings.begin(), slip);
  }

  void put_planar_slip(CheckedItem& item, const RawItem& raw) {
    // Comes before the test for several lines: an empty line followed by "1,2" gives the point 0,
    // 1, 2, which runs over two lines but still has this one cause.
    if (raw.starts_empty_line) {
      item.warnings.insert(item.warnings.begin(),
                           "an empty line, which xymapdb reads as the number 0: delete it");
      return;
    }
    if (!raw.starts_line || raw.inner_line_ends > 0) return;
    std::string_view line = raw_.current_line();
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      if (item.line != 1) return;  // a mark further on is a word, as the builder reads it
      item.warnings.insert(item.warnings.begin(),
                           "the file starts with a UTF-8 byte-order mark, which xymapdb reads "
                           "as part of the identifier: save the file without it");
      return;
    }
    if (line.find_first_not_of(" \t,;") == std::string_view::npos) {
      item.warnings.insert(item.warnings.begin(),
                           "a line of separators alone, which xymapdb reads as the number 0: "
                           "delete it");
      return;
    }
    const LoosePlanarReading reading = read_loose_planar_line(line);
    // Unlike the geographic case, the reason of a line that cannot be read loosely is given
    // whether or not it is marked as telling.
    const std::string& slip = reading.read ? reading.slip : reading.reason;
    if (!slip.empty()) item.warnings.insert(item.warnings.begin(), slip);
  }

  void read_planar(CheckedItem& item) {
    // Takes three numbers wherever the lines break, so a point may begin in the middle of a line
    // or end on a later one.
    read_planar_point(*input_, point_);
    const RawItem& raw = raw_.take_to(input_->offset());
    auto& warnings = item.warnings;
    const std::array<float, 3> values =
        planar_value_warnings(point_.read, point_.stored, options_.tolerance, warnings);
    item.point = true;
    item.identifier = values[0];
    item.latitude_or_x = values[1];
    item.longitude_or_y = values[2];
    // With "1,2,3,4" on a line, the point ends after the 3 without a line end and input remains,
    // so the second warning applies. A last line without a line end has nothing left and gets
    // none.
    if (const std::uint64_t spanned = raw.inner_line_ends; spanned > 0) {
      warnings.push_back("the point's three numbers run over " + std::to_string(spanned + 1) +
                         " lines");
    } else if (!raw.ends_line() && input_->at_end() >= 0) {
      warnings.push_back(
          "the line goes on after the third number: the rest is read as the "
          "next point");
    }
    // Words alone are not enough: one of the numbers read must also be 0, as in "7,abc,5", which
    // reads as 7, 0, 5.
    if (raw.holds_words &&
        (point_.read[0] == 0.0 || point_.read[1] == 0.0 || point_.read[2] == 0.0)) {
      warnings.push_back("the line holds words, which read as the number 0");
    }
    // Bytes of no number (semicolons, quotes, a byte-order mark) may be read as part of one.
    if (!warnings.empty() || raw.holds_other) put_planar_slip(item, raw);
    check_sheet(options_, item, warnings);
  }

  // A value as the data base stores it and a reader gets it back.
  static float stored(float x) { return decode_real4(encode_real4(x)); }
  static double stored(double x) { return decode_real8(encode_real8(x)); }

  void deliver(CheckedItem& item) {
    if (item.point) {
      ++summary_.points;
      // The repeated identifier is added before the warnings are counted, so a line whose only
      // trouble is a repeat counts too.
      if (const auto first = identifiers_.note(item.identifier, item.line)) {
        item.warnings.push_back(identifier_again_text(item.identifier, *first));
      }
    } else {
      ++summary_.dropped;
    }
    // One slip, one warning: what follows from it on the same line is not counted again.
    const bool warned = !item.warnings.empty() || dropped_warned_;
    dropped_warned_ = false;
    if (warned && item.line != last_warned_line_) {
      ++summary_.warnings;
      last_warned_line_ = item.line;
    }
    if (sink_) sink_(item);
  }

  void finish_file() {
    // Takes whatever the input consumed since the last item, so the line count below includes the
    // end of the file.
    const bool ctrl_z = raw_.take_to(input_->offset()).last == '\x1A';
    summary_.lines_read = raw_.lines_taken();
    // A Ctrl-Z as the very last byte hides nothing and gives no warning; after a stop, the stop is
    // the report.
    if (ctrl_z && !summary_.stop_line && raw_.more_after_end()) {
      summary_.file_warnings.push_back("a Ctrl-Z in line " + std::to_string(raw_.line()) +
                                       " ends the file: what follows it is not read");
      ++summary_.warnings;
    }
  }

  const PointCheckOptions& options_;
  const CheckedItemSink& sink_;
  RawLines raw_;  // before the channels: the point file is read through it
  Channels channels_;
  TextInput* input_ = nullptr;
  PlanarReading point_;
  PointCheckSummary summary_;
  IdentifierRegister identifiers_;
  bool dropped_warned_ = false;  // the item is a dropped line that is not empty
  std::uint64_t last_warned_line_ = 0;
};

}  // namespace

// Each call builds its own check, so identifiers and counts do not carry over from one file to the
// next.
PointCheckSummary check_point_file(FileSystem& file_system, const std::string& name,
                                   const PointCheckOptions& options, const CheckedItemSink& sink) {
  PointFileCheck check(file_system, name, options, sink);
  return check.run();
}

}  // namespace mapdb
