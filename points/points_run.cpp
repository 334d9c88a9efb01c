#include "points/points_run.h"

#include <ostream>

#include "mapdb/coordinates.h"
#include "mapdb/real_text.h"
#include "points/points_options.h"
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

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

class Report {
 public:
  Report(PointsFormat format, MapVariant variant, std::ostream& out)
      : format_(format), variant_(variant), out_(out) {
    if (format_ == PointsFormat::Csv)
      out_ << "line,status,identifier,first,second,message" << kCsvEnd;
  }

  void item(const CheckedItem& item) {
    const std::string line = std::to_string(item.line);
    if (format_ == PointsFormat::Csv) {
      const std::string id = item.point ? real_text(item.identifier) : "";
      const std::string a = item.point ? value_text(variant_, item.a) : "";
      const std::string b = item.point ? value_text(variant_, item.b) : "";
      const std::string row = line + ",";
      if (item.point) {
        out_ << row << "point," << id << ',' << a << ',' << b << ',' << kCsvEnd;
      } else {
        out_ << row << "dropped,,,," << csv_field(item.dropped_reason) << kCsvEnd;
      }
      for (const std::string& warning : item.warnings) {
        out_ << row << "warning," << id << ',' << a << ',' << b << ',' << csv_field(warning)
             << kCsvEnd;
      }
      return;
    }
    if (item.point) {
      out_ << "line " << line << ": point " << real_text(item.identifier) << " at "
           << value_text(variant_, item.a) << ", " << value_text(variant_, item.b) << '\n';
    } else {
      out_ << "line " << line << ": dropped: " << item.dropped_reason << '\n';
    }
    for (const std::string& warning : item.warnings) out_ << "  warning: " << warning << '\n';
  }

  void end(const PointCheckSummary& summary, std::ostream& err) {
    const bool csv = format_ == PointsFormat::Csv;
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
  }

 private:
  PointsFormat format_;
  MapVariant variant_;
  std::ostream& out_;
};

}  // namespace

int run_mapdbpoints(const std::vector<std::string>& arguments, FileSystem& file_system,
                    std::ostream& out, std::ostream& err) {
  PointsOptions options;
  try {
    options = parse_points_options(arguments);
  } catch (const UsageError& e) {
    return refuse_command_line("mapdbpoints", e, err);
  }
  if (options.help) return answer_on_output("mapdbpoints", points_usage(), out, err);
  if (options.version) {
    return answer_on_output("mapdbpoints", version_text("mapdbpoints"), out, err);
  }
  Report report(options.format, options.check.variant, out);
  try {
    const PointCheckSummary summary =
        check_point_file(file_system, options.file, options.check,
                         [&](const CheckedItem& item) { report.item(item); });
    report.end(summary, err);
    out.flush();
    if (!out) {
      err << "mapdbpoints: the report could not be written\n";
      return 2;
    }
    return summary.warnings > 0 ? 1 : 0;
  } catch (const RuntimeError& e) {
    out.flush();
    err << "mapdbpoints: " << options.file << ": " << e.text() << '\n';
    return 2;
  }
}

}  // namespace mapdb
