/*
 * Runs one mapdbdump command from parsed arguments to exit status. The entry function parses the
 * options and then takes one of two paths, a check that lists findings or a dump that streams
 * points through a format writer, and turns every exception into a message and a status. Both
 * paths pull points from a MapDatabaseReader, which hands findings back through callbacks that
 * write to, or store in, the caller's locals. A picture needs its extent and code counts before
 * its first element, so that format reads the data base twice.
 */
#include "dump/dump_run.h"

#include <new>
#include <ostream>
#include <sstream>

#include "dump/dump_options.h"
#include "dump/dump_text.h"
#include "dump/dump_writer.h"
#include "dump/left_over_parts.h"
#include "mapdb/coordinates.h"
#include "mapdb/database_name.h"
#include "mapdb/findings.h"
#include "mapdb/map_database_reader.h"
#include "mapdb/real_text.h"
#include "services/errors/runtime_error.h"
#include "services/files/block_reader.h"
#include "services/files/file.h"

namespace mapdb {
namespace {

std::string finding_place(const Finding& finding, const DatabaseName& files) {
  return finding_place(finding, files.index_file, files.coordinate_file);
}

std::string finding_line(const Finding& finding, const DatabaseName& files) {
  const char* kind = finding.kind == FindingKind::LeftOver ? "left over: " : "problem: ";
  return kind + finding_place(finding, files) + "\n";
}

const char* source_text(VariantSource source) {
  switch (source) {
    case VariantSource::Given:
      return "as given";
    case VariantSource::Content:
      return "told by its title and corner records";
    case VariantSource::Lengths:
      return "told by the length of its coordinate file";
  }
  return "";
}

// Only exactly 1 takes the singular: 1 gives "1 byte", 0 gives "0 bytes".
std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int run_check(const DumpOptions& options, FileSystem& file_system, std::ostream& out,
              std::ostream& err) {
  const DatabaseName files = database_name(options.name);
  report_left_over_parts(file_system, files, err);
  // Findings met while the header is read wait until the line that names the variant.
  std::ostringstream early;
  // The callback writes through this pointer, so moving it to the real output later redirects
  // findings without a new callback. The buffer and the pointer are declared before the reader
  // because the callback refers to both while the reader lives.
  std::ostream* report = &early;
  MapDatabaseReader reader(
      file_system, files.index_file, files.coordinate_file, options.variant,
      [&](const Finding& finding) { *report << finding_line(finding, files); });
  out << files.name << ": " << variant_name(reader.variant()) << " data base ("
      << source_text(reader.variant_source()) << ")\n";
  out << early.str();
  report = &out;

  // The points themselves are not used: the reading is done for the findings it hands to the
  // callback. The problem count is looked at only after the last point and finish().
  PointEntry point;
  while (reader.next_point(point)) {
  }
  reader.finish();

  const IndexHeader& counts = reader.header();
  out << "header: point count " << real_text(counts.point_count) << ", header record count "
      << real_text(counts.header_record_count) << ", last coordinate record "
      << real_text(counts.last_coordinate_record) << "\n";
  out << files.index_file << ": " << plural(reader.index_length(), "byte", "bytes") << "\n";
  out << files.coordinate_file << ": " << plural(reader.coordinate_length(), "byte", "bytes")
      << "\n";
  if (reader.problem_count() == 0) {
    out << files.name << ": consistent\n";
    return kDumpSuccess;
  }
  const std::string problems = plural(reader.problem_count(), "problem", "problems");
  out << files.name << ": " << problems << "\n";
  // The report may go to a file or a pipe: the status is said where a person sees it.
  err << "mapdbdump: " << files.name << " is not consistent: " << problems
      << " (listed on standard output)\n";
  return kDumpProblems;
}

// The contents matter to the picture alone; for the other formats the caller passes them empty.
// Text leaves the switch, so it is also the fallback for a value outside the enumeration.
std::unique_ptr<DumpWriter> make_writer(DumpFormat format, std::ostream& out,
                                        const PictureContents& contents) {
  switch (format) {
    case DumpFormat::Csv:
      return make_csv_writer(out);
    case DumpFormat::GeoJson:
      return make_geojson_writer(out);
    case DumpFormat::Svg:
      return make_svg_writer(out, contents);
    case DumpFormat::Text:
      break;
  }
  return make_text_writer(out);
}

// The name of the reference system in NAME.prj (or NAME.PRJ) beside the data base: the first
// quoted text of its WKT; empty when there is no such file.
std::string reference_system_beside(FileSystem& file_system, const std::string& name) {
  // The lower-case extension wins when both files exist. A RuntimeError from opening or reading
  // moves on to the next spelling, so an unreadable file counts the same as an absent one.
  for (const char* extension : {".prj", ".PRJ"}) {
    std::string text;
    try {
      BlockReader reader(File::open_input(file_system, name + extension));
      text = std::string(reader.peek(4096));
    } catch (const RuntimeError&) {
      continue;
    }
    const std::size_t open = text.find('"');
    // Without an opening quote, close takes the same npos, so one test covers both missing quotes.
    // For PROJCS["UTM 33", open is 7 and close is 14, and the 6 characters from position 8 give
    // UTM 33.
    const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    std::string found =
        close == std::string::npos ? "(unnamed)" : text.substr(open + 1, close - open - 1);
    // Cut before the replacement below, which works byte by byte: a multi-byte character split
    // here still ends as question marks, one for each byte left.
    if (found.size() > 80) found = found.substr(0, 80) + "...";
    for (char& c : found) {
      if (c < 32 || c > 126) c = '?';  // a name for the picture's text: plain characters only
    }
    return found + " (from " + name + extension + ")";
  }
  return {};
}

// A first reading for a picture: where the corners and the points lie, their codes, and the
// variant, so that the second reading need not tell it again.
PictureContents survey(FileSystem& file_system, const DatabaseName& files,
                       std::optional<MapVariant>& variant) {
  MapDatabaseReader reader(file_system, files.index_file, files.coordinate_file, variant);
  // Written back to the caller, which passes it to the second reader, so both readings use the
  // same variant.
  variant = reader.variant();
  PictureContents contents;
  // Corners widen the extent but are not added as points, so they stay out of the point and code
  // counts.
  for (const auto& [a, b] : reader.corners()) {
    contents.extent.add(drawing_x(*variant, a, b), drawing_y(*variant, a, b));
  }
  contents.reference_system = reference_system_beside(file_system, files.name);
  PointEntry point;
  while (reader.next_point(point)) {
    // A point without coordinates has no place on the page: it neither widens the extent nor
    // counts towards the codes.
    if (point.has_coordinates) {
      contents.add_point(drawing_x(*variant, point.latitude_or_x, point.longitude_or_y),
                         drawing_y(*variant, point.latitude_or_x, point.longitude_or_y),
                         point.code);
    }
  }
  return contents;
}

int run_dump(const DumpOptions& options, FileSystem& file_system, std::ostream& out,
             std::ostream& err) {
  const DatabaseName files = database_name(options.name);
  std::optional<MapVariant> variant = options.variant;
  PictureContents contents;
  if (options.format == DumpFormat::Svg) contents = survey(file_system, files, variant);

  std::string first_problem;
  std::string first_missing;
  MapDatabaseReader reader(
      file_system, files.index_file, files.coordinate_file, variant,
      [&](const Finding& finding) {
        if (finding.kind == FindingKind::LeftOver) return;
        if (first_problem.empty()) {
          first_problem = finding_place(finding, files);
        }
        // A missing record may also be the first problem, in which case one finding fills both
        // texts.
        if (finding.kind == FindingKind::Missing && first_missing.empty()) {
          first_missing = finding_place(finding, files);
        }
      },
      // Only the first problem and the first missing record are told.
      [&](FindingKind kind) {
        // Mirrors the conditions of the callback above: true only while a finding of this kind
        // would still fill a text. After a first problem of another kind only Missing is wanted,
        // and once both texts are set nothing is.
        return kind != FindingKind::LeftOver &&
               (first_problem.empty() || (kind == FindingKind::Missing && first_missing.empty()));
      });
  // Tested before the writer is made, so this failure leaves the output without even a header.
  if (!reader.points_readable()) {
    err << "mapdbdump: the points of " << files.name << " cannot be read: " << first_problem
        << "\n";
    return kDumpProblems;
  }

  DumpHeader header;
  header.name = files.name;
  header.variant = reader.variant();
  header.counts = reader.header();
  header.title = reader.title();
  header.corners = reader.corners();
  const std::unique_ptr<DumpWriter> writer = make_writer(options.format, out, contents);
  writer->begin(header);
  PointEntry point;
  while (reader.next_point(point)) writer->point(point);
  writer->end();

  // Known only after the points have been read, when the output is already written: the dump is
  // ended properly, and the status and message tell that records are missing.
  if (!reader.complete()) {
    err << "mapdbdump: " << files.name << " is incomplete: " << first_missing << "\n";
    return kDumpProblems;
  }
  // Problems that leave the dump complete give a warning only; the status is still success.
  if (reader.problem_count() > 0) {
    err << "mapdbdump: warning: " << files.name << " has "
        << plural(reader.problem_count(), "problem", "problems") << ", the first: " << first_problem
        << " (--check lists them all)\n";
  }
  return kDumpSuccess;
}

}  // namespace

int run_mapdbdump(const std::vector<std::string>& arguments, FileSystem& file_system,
                  std::ostream& out, std::ostream& err) noexcept {
  int status = kDumpTrouble;
  try {
    const DumpOptions options = parse_dump_options(arguments);
    // Help is tested first, then version, then check, so the earlier one wins when several are
    // given.
    if (options.help) return answer_on_output("mapdbdump", dump_usage(), out, err);
    if (options.version) return answer_on_output("mapdbdump", version_text("mapdbdump"), out, err);
    if (options.check) {
      status = run_check(options, file_system, out, err);
    } else {
      status = run_dump(options, file_system, out, err);
    }
  } catch (const UsageError& e) {
    return refuse_command_line("mapdbdump", e, err);
  } catch (const DatabaseReadError& e) {
    err << "mapdbdump: " << e.what();
    // Continues the line begun with the exception's text, so the newline is written separately
    // afterwards.
    if (e.failure() == ReadFailure::VariantUnknown) err << "; give --geo or --xy";
    err << "\n";
    return e.failure() == ReadFailure::NotADatabase ? kDumpProblems : kDumpTrouble;
  } catch (const std::bad_alloc&) {
    // Must stand before the std::exception handler, which would otherwise catch it as its base
    // class.
    err << "mapdbdump: out of memory\n";
    return kDumpTrouble;
  } catch (const std::exception& e) {
    err << "mapdbdump: " << e.what() << "\n";
    return kDumpTrouble;
  } catch (...) {
    err << "mapdbdump: an unexpected failure\n";
    return kDumpTrouble;
  }
  // Buffered output may fail only when it is pushed out, so the stream is flushed before its state
  // is tested. A failed write replaces whatever status the run had, including kDumpProblems.
  out.flush();
  if (!out) {
    err << "mapdbdump: the output could not be written\n";
    return kDumpTrouble;
  }
  return status;
}

}  // namespace mapdb
