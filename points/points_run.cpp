/*
 * Runs the whole command and returns its exit status. The command line is parsed, the variant is
 * taken from it or guessed from the start of the file, and then the file is either checked or
 * repaired. Both jobs read the file line by line and hand each result through a callback to a
 * report object, which writes it at once, counts it by kind and adds the totals at the end.
 * Reports go to out and errors to err; with CSV the totals go to err too, so that the table stays
 * pure.
 */
#include "points/points_run.h"

#include <ostream>

#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"
#include "points/fix_copy.h"
#include "points/message_text.h"
#include "points/part_file_guard.h"
#include "points/peeked_file.h"
#include "points/point_file_fix.h"
#include "points/points_options.h"
#include "points/variant_guess.h"
#include "points/warning_kinds.h"
#include "services/errors/runtime_error.h"

namespace mapdb {
namespace {

// Values as mapdbdump writes them: the fewest digits that read back as the stored value.
std::string value_text(MapVariant variant, double x) {
  std::string out;
  append_coordinate(out, variant, x);
  return out;
}

// CSV rows end as mapdbdump's do, with CR LF, the line end of RFC 4180.
constexpr const char* kCsvEnd = "\r\n";

// Quotes only when the text holds a comma, a quote or a line end, and doubles the quotes inside:
// 5" wide, old becomes "5"" wide, old".
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Takes item() for each checked line in file order, then end() once. It copies the variant when
// built, so the options must have been settled before, and it keeps a reference to the stream,
// which must outlive it.
class Report {
 public:
  Report(const PointsOptions& options, std::ostream& out)
      : format_(options.format),
        variant_(options.check.variant),
        verbose_(options.verbose),
        summary_only_(options.summary),
        out_(out) {
    // The rows written below all fill these six columns, leaving empty the ones that do not apply.
    if (format_ == PointsFormat::Csv)
      out_ << "line,status,identifier,first,second,message" << kCsvEnd;
  }

  // The slip is the first warning or, without one, the reason for the drop. A point without
  // warnings and an empty line have no slip and are not counted. The pointer leads into the item
  // and is used only during this call.
  void item(const CheckedItem& item) {
    // A warned line is counted by the kind of its slip; past a bound a kind is only counted.
    const std::string* slip = !item.warnings.empty() ? &item.warnings[0]
                              : item.point || item.dropped_reason == "empty line"
                                  ? nullptr
                                  : &item.dropped_reason;
    if (slip != nullptr) {
      const std::uint64_t count = kinds_.note(*slip, item.line);
      // Returning here hides the whole line, with its further warnings and its notes, but it has
      // already been counted for end().
      if (summary_only_ || count > WarningKinds::kShownPerKind) return;
    } else if (summary_only_) {
      return;
    }
    if (format_ == PointsFormat::Csv) {
      csv_item(item);
    } else {
      text_item(item);
    }
  }

  // Call it after the last item, since it relies on the complete counts. The order is kinds, the
  // stop line if there is one, warnings about the whole file, then the totals.
  void end(const PointCheckSummary& summary, std::ostream& err) {
    const bool csv = format_ == PointsFormat::Csv;
    if (summary_only_) {
      for (const WarningKinds::Kind& kind : kinds_.kinds()) out_ << kind_line(kind) << '\n';
    } else {
      for (const WarningKinds::Kind& kind : kinds_.kinds()) {
        // Only kinds that went past the bound have hidden lines. With a bound of 20, a kind
        // counted 23 times gives "and 3 more lines".
        if (kind.count <= WarningKinds::kShownPerKind) continue;
        const std::string more = "and " + std::to_string(kind.count - WarningKinds::kShownPerKind) +
                                 " more lines of the kind: " + kind.text;
        if (csv) {
          // The row belongs to no single line, so its line column is empty; three more empty
          // columns bring the text under "message".
          out_ << ",more,,,," << csv_field(more) << kCsvEnd;
        } else {
          out_ << more << '\n';
        }
      }
    }
    if (summary.stop_line) {
      if (csv) {
        out_ << *summary.stop_line << ",stop,,,," << csv_field(summary.stop_text) << kCsvEnd;
      } else {
        out_ << "line " << *summary.stop_line << ": " << summary.stop_text << '\n';
      }
    }
    for (const std::string& warning : summary.file_warnings) {
      if (csv) {
        out_ << ",warning,,,," << csv_field(warning) << kCsvEnd;
      } else {
        out_ << "warning: " << warning << '\n';
      }
    }
    // The summary goes with the text; beside a CSV table it goes to standard error.
    std::ostream& to = csv ? err : out_;
    to << summary.lines_read << (summary.lines_read == 1 ? " line" : " lines") << " read, "
       << summary.points << (summary.points == 1 ? " point, " : " points, ") << summary.dropped
       << " dropped, " << summary.warnings
       << (summary.warnings == 1 ? " warning\n" : " warnings\n");
    if (summary.warnings > 0) {
      to << kFixHint << '\n';
    }
  }

 private:
  // "12 lines: <kind> (lines 3, 7, 9, 11, 20, ...)"
  static std::string kind_line(const WarningKinds::Kind& kind) {
    std::string out = std::to_string(kind.count) + (kind.count == 1 ? " line: " : " lines: ") +
                      kind.text + " (line" + (kind.count == 1 ? " " : "s ");
    for (std::size_t i = 0; i < kind.first_lines.size(); ++i) {
      out += (i > 0 ? ", " : "") + std::to_string(kind.first_lines[i]);
    }
    // The dots appear only when more lines were counted than first_lines holds.
    return out + (kind.count > kind.first_lines.size() ? ", ...)" : ")");
  }

  // Writes one row for the line's fate, then one for each note and each warning. Those repeat the
  // line number and the values, so that a row still makes sense after sorting or filtering.
  void csv_item(const CheckedItem& item) {
    const std::string row = std::to_string(item.line) + ",";
    const std::string id = item.point ? real_text(item.identifier) : "";
    const std::string a = item.point ? value_text(variant_, item.latitude_or_x) : "";
    const std::string b = item.point ? value_text(variant_, item.longitude_or_y) : "";
    if (item.point) {
      // The comma after the second value opens an empty message column.
      out_ << row << "point," << id << ',' << a << ',' << b << ',' << kCsvEnd;
    } else {
      out_ << row << "dropped,,,," << csv_field(item.dropped_reason) << kCsvEnd;
    }
    if (verbose_) {
      for (const std::string& note : item.notes) {
        out_ << row << "note," << id << ',' << a << ',' << b << ',' << csv_field(note) << kCsvEnd;
      }
    }
    for (const std::string& warning : item.warnings) {
      out_ << row << "warning," << id << ',' << a << ',' << b << ',' << csv_field(warning)
           << kCsvEnd;
    }
  }

  // A line has one of three forms: a point, a drop with only its reason, or a drop with warnings.
  // The last returns early because it has already written its warnings in its own layout.
  void text_item(const CheckedItem& item) {
    const std::string line = std::to_string(item.line);
    if (item.point) {
      out_ << "line " << line << ": point " << real_text(item.identifier) << " at "
           << value_text(variant_, item.latitude_or_x) << ", "
           << value_text(variant_, item.longitude_or_y) << '\n';
    } else if (item.warnings.empty()) {
      out_ << "line " << line << ": dropped: " << item.dropped_reason << '\n';
    } else {
      // The slip first, then that the builder drops the line for it.
      out_ << "line " << line << ": dropped: " << item.warnings[0] << '\n';
      out_ << "    " << item.dropped_reason << '\n';
      for (std::size_t i = 1; i < item.warnings.size(); ++i) {
        out_ << "    " << item.warnings[i] << '\n';
      }
      notes(item);
      return;
    }
    // The first warning names the slip; what follows from it is indented below.
    for (std::size_t i = 0; i < item.warnings.size(); ++i) {
      out_ << (i == 0 ? "  warning: " : "    ") << item.warnings[i] << '\n';
    }
    notes(item);
  }

  void notes(const CheckedItem& item) {
    if (verbose_) {
      for (const std::string& note : item.notes) out_ << "  note: " << note << '\n';
    }
  }

  PointsFormat format_;
  MapVariant variant_;
  bool verbose_;
  bool summary_only_;
  std::ostream& out_;
  // Filled by item() and read by end(); it lasts for the whole report.
  WarningKinds kinds_;
};

// The report of --fix: every line changed, every line left as it stands, and the summary.
class FixReport {
 public:
  // This table has five columns, one fewer than that of the check, so the number of empty fields
  // differs between the two classes.
  FixReport(PointsFormat format, std::ostream& out) : csv_(format == PointsFormat::Csv), out_(out) {
    if (csv_) out_ << "line,status,old,new,message" << kCsvEnd;
  }

  // The kind is "changed" or "left", with the kind of the note added when there is one. Changed
  // and left lines with the same note are thus counted apart, and plain rewrites without a note
  // share one bounded kind.
  void line(const FixedLine& line) {
    // Past a bound the lines of one kind are only counted.
    const std::string kind = std::string(line.changed ? "changed" : "left") +
                             (line.note.empty() ? "" : ": " + warning_kind(line.note));
    if (kinds_.note(kind, line.line) > WarningKinds::kShownPerKind) return;
    const std::string number = std::to_string(line.line);
    if (csv_) {
      // A left line has no new text, so that column stays empty and the reason stands under
      // "message".
      out_ << number << (line.changed ? ",changed," : ",left,") << csv_field(line.old_text) << ','
           << csv_field(line.new_text) << ',' << csv_field(line.note) << kCsvEnd;
      return;
    }
    if (line.changed) {
      out_ << "line " << number << ": " << quoted(line.old_text) << " -> " << quoted(line.new_text)
           << '\n';
      if (!line.note.empty()) out_ << "  note: " << line.note << '\n';
    } else {
      out_ << "line " << number << ": left as it is: " << line.note << '\n';
      out_ << "  " << quoted(line.old_text) << '\n';
    }
  }

  void end(const FixSummary& summary, const std::string& copy, std::ostream& err) {
    for (const WarningKinds::Kind& kind : kinds_.kinds()) {
      if (kind.count <= WarningKinds::kShownPerKind) continue;
      // The kind begins with its status, so the text reads on as "and 3 more lines left: ...".
      const std::string more = "and " + std::to_string(kind.count - WarningKinds::kShownPerKind) +
                               " more lines " + kind.text;
      if (csv_) {
        out_ << ",more,,," << csv_field(more) << kCsvEnd;
      } else {
        out_ << more << '\n';
      }
    }
    std::ostream& to = csv_ ? err : out_;
    to << summary.lines << (summary.lines == 1 ? " line" : " lines") << " read, " << summary.changed
       << " changed, " << summary.left << " left as "
       << (summary.left == 1 ? "it was" : "they were") << "; written to " << copy
       << " with CR LF line ends\n";
  }

 private:
  bool csv_;
  std::ostream& out_;
  WarningKinds kinds_;
};

// "-" is standard input, read as a file is.
std::string input_name(const PointsOptions& options) {
  // A file really named "-" can still be given as "./-".
  return options.file == "-" ? "/dev/stdin" : options.file;
}

// For messages only, so that the user does not read of a device path that was never typed. It has
// to treat "-" as input_name does.
std::string shown_name(const PointsOptions& options) {
  return options.file == "-" ? "standard input" : options.file;
}

// Returns 0 when no line is left to the builder's misreading, 1 when some are, and 2 when the
// copy, the input or the report fails.
int run_fix(const PointsOptions& options, FileSystem& file_system, std::ostream& out,
            std::ostream& err) {
  FixReport report(options.format, out);
  try {
    // Declared before the copy, so on leaving the block the copy is destroyed first and the guard
    // after it.
    PartFileGuard guard;
    FixCopy copy(file_system, options.fix_output, input_name(options), options.force);
    // From here until disarm() an exception leaves the guard armed with the name of the part file.
    // Arming has to wait for the copy, which supplies that name.
    guard.arm(copy.part_name());
    FixOptions fix;
    fix.variant = options.check.variant;
    fix.drop_extra_columns = options.drop_extra_columns;
    fix.sheet = options.check.sheet;
    fix.tolerance = options.check.tolerance;
    // The bytes go straight to the copy and the line reports straight to the stream, so neither is
    // gathered in memory here.
    const FixSummary summary = fix_point_file(
        file_system, input_name(options), fix, [&](std::string_view bytes) { copy.write(bytes); },
        [&](const FixedLine& line) { report.line(line); });
    copy.finish();
    // Only after finish() has returned, so that a failure in it still finds the guard armed. The
    // totals come later still, because they say the copy was written.
    guard.disarm();
    report.end(summary, options.fix_output, err);
    // A full disk may show only when buffered output is flushed, so the state is tested
    // afterwards. The copy is finished by then, and this 2 concerns the report alone.
    out.flush();
    if (!out) {
      err << "mapdbpoints: the report could not be written\n";
      return 2;
    }
    return summary.left > 0 ? 1 : 0;
  } catch (const FixCopyError& e) {
    // Brings out the lines already reported before the error is written to the other stream.
    out.flush();
    err << "mapdbpoints: " << e.message << '\n';
    return 2;
  } catch (const RuntimeError& e) {
    out.flush();
    err << "mapdbpoints: " << shown_name(options) << ": " << e.text() << '\n';
    return 2;
  }
}

// Why the file's start leaves the variant open.
std::string open_variant_text(const VariantGuess& guess) {
  // With no lines there are no counts to quote, so the message only asks for the option.
  if (guess.lines == 0) {
    return "no point line to tell a geographic from a planar file by: give --geo or --xy";
  }
  return "cannot tell a geographic from a planar point file (of " + std::to_string(guess.lines) +
         " lines looked at, " + std::to_string(guess.geographic) + " read as geographic, " +
         std::to_string(guess.planar) + " as planar): give --geo or --xy";
}

// Names the option that overrules the guess, so that a wrong one can be put right at once.
std::string variant_told_text(const std::string& file, MapVariant variant) {
  return file + (variant == MapVariant::Geographic
                     ? ": read as a geographic point file (give --xy to read it as planar)"
                     : ": read as a planar point file (give --geo to read it as geographic)");
}

}  // namespace

// The steps build on each other: the variant must be settled before a report is made or a line is
// checked, because both take it from options.check.
int run_mapdbpoints(const std::vector<std::string>& arguments, FileSystem& file_system,
                    std::ostream& out, std::ostream& err) {
  PointsOptions options;
  try {
    options = parse_points_options(arguments);
  } catch (const UsageError& e) {
    return refuse_command_line("mapdbpoints", e, err);
  }
  // Answered before any file is touched. When both are given, help comes before the version.
  if (options.help) return answer_on_output("mapdbpoints", points_usage(), out, err);
  if (options.version) {
    return answer_on_output("mapdbpoints", version_text("mapdbpoints"), out, err);
  }
  // Without --geo or --xy the file's first lines tell; the check then reads them again
  // from what was read, not from the file a second time.
  PeekedFile peeked(file_system);
  FileSystem* files = &file_system;
  if (!options.variant) {
    try {
      peeked.peek(input_name(options), kGuessLines, kGuessBytes);
    } catch (const RuntimeError& e) {
      err << "mapdbpoints: " << shown_name(options) << ": " << e.text() << '\n';
      return 2;
    }
    const VariantGuess guess = guess_point_variant(peeked.start(), peeked.whole());
    if (!guess.variant) {
      err << "mapdbpoints: " << shown_name(options) << ": " << open_variant_text(guess) << '\n';
      return 2;
    }
    try {
      // Only now can --sheet and --tolerance be judged, so a command line may be refused after the
      // file has been opened.
      settle_points_variant(options, *guess.variant);
    } catch (const UsageError& e) {
      return refuse_command_line("mapdbpoints", e, err);
    }
    // Beside a CSV table the line goes where the summary goes.
    (options.format == PointsFormat::Csv ? err : out)
        << variant_told_text(shown_name(options), *guess.variant) << '\n';
    files = &peeked;
  }
  if (!options.fix_output.empty()) return run_fix(options, *files, out, err);
  // Made after the variant is settled, since it copies it, and after the line on the guess, which
  // therefore stands above a text report.
  Report report(options, out);
  try {
    const PointCheckSummary summary =
        check_point_file(*files, input_name(options), options.check,
                         [&](const CheckedItem& item) { report.item(item); });
    report.end(summary, err);
    out.flush();
    if (!out) {
      err << "mapdbpoints: the report could not be written\n";
      return 2;
    }
    // The number of warnings alone decides between 0 and 1.
    return summary.warnings > 0 ? 1 : 0;
  } catch (const RuntimeError& e) {
    // Lines reported before the read failed are kept and flushed ahead of the message.
    out.flush();
    err << "mapdbpoints: " << shown_name(options) << ": " << e.text() << '\n';
    return 2;
  }
}

}  // namespace mapdb
