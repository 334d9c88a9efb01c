// mapdbpoints' preview against the data base the builder really makes: each point file is
// built in line mode, the data base read back, and its points compared bit for bit with the
// preview of the same file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mapdb/map_database_reader.h"
#include "points/point_check.h"
#include "points/points_run.h"
#include "services/files/file_system.h"
#include "tests/points/mapdbpoints_in_process.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// A row describes one point file from both sides: how the builder ends on it, and what the preview
// must say about it. The points themselves are not listed, since the data base just built supplies
// them.
struct PreviewCase {
  const char* name;
  MapVariant variant;
  std::string file;
  int builder_exit;                   // 0, or the run-time error that stops it
  // Several messages about one line can count as one warning: the "out of range" row looks for
  // five phrases and still expects 1.
  std::size_t warnings;               // as the summary counts them
  // These may stand in a warning about an item or in one about the whole file.
  std::vector<const char*> expected;  // words each found in one of the warnings
  // Left empty, this matches any first warning, so rows that do not care about the leading message
  // can omit it.
  const char* first = "";             // words of the first warning of the first item warned
};

// A clean line at latitude 34.875 and longitude -118.125; many rows wrap it in one fault, so that
// the fault alone explains the outcome.
const std::string kGood = "0000134 52 30.000N118 07 30.000W";
const std::string kGood2 = "0000234 52 30.000N118 07 30.000W";

// The planar rows depend on numbers being taken three at a time across line ends. "1,2,3", an
// empty line and "4,5,6" give seven numbers, with the empty line as 0: the points are 1,2,3 and
// 0,4,5, and the 6 left over stops the builder. A heading of three words fills exactly one point,
// so the lines after it still fall into place.
std::vector<PreviewCase> cases() {
  const auto geo = MapVariant::Geographic;
  const auto xy = MapVariant::Planar;
  // Some rows sit at the edge of a number format. 1e39 is too large for a 4-byte real, while 2e38
  // fits one and still ends with error 6, because the data base's own real has a smaller range. X
  // 32512344.9 lies where neighbouring 4-byte reals are 2 apart, so it is stored as 32512344, 0.90
  // lower.
  return {
      {"geo clean", geo, kGood + "\r\n0000234 01 01.500n118 00 00.000e\r\n", 0, 0, {}},
      {"geo LF lines and empty lines", geo, kGood + "\n\n" + kGood2 + "\n", 0, 0, {}},
      {"identifier given again",
       geo,
       kGood + "\r\n" + kGood2 + "\r\n" + kGood + "\r\n",
       0,
       1,
       {},
       "identifier 1 again: the point of line 1 has it too"},
      {"blank after the identifier",
       geo,
       "00001 34 52 30.000N118 07 30.000W\r\n",
       0,
       1,
       {"column 8 holds \"4\"", "N or S belongs"},
       "a blank at column 6 after the identifier: the latitude must start in column 6"},
      {"seconds without decimals",
       geo,
       "0000434 52 30N118 07 30W\r\n",
       0,
       1,
       {"\"30N118\"", "ends at column 24"},
       "latitude seconds \"30\" have no decimals: write \"30.000\" (columns 12-17)"},
      {"TAB between the fields",
       geo,
       "0000834\t52 30.000N118 07 30.000W\r\n",
       0,
       1,
       {"column 8 holds \"<TAB>\""},
       "a TAB at column 8: use blanks"},
      {"right-aligned identifier",
       geo,
       "    1 34 52 30.000N118 07 30.000W\r\n",
       0,
       1,
       {},
       "identifier \"1\" has 1 digit: write \"00001\" (columns 1-5)"},
      {"comma inside a line",
       geo,
       kGood + ",52\r\n",
       0,
       1,
       {"comma ends the line", "ends at column 2"},
       "the line goes on after the longitude with \"52\": a trailing column"},
      {"byte-order mark",
       geo,
       "\xEF\xBB\xBF" + kGood + "\r\n" + kGood + "\r\n",
       0,
       1,
       {},
       "the file starts with a UTF-8 byte-order mark, which shifts the columns by 3: save the "
       "file without it"},
      {"leading blanks", geo, "  " + kGood + "\r\n\t" + kGood2 + "\r\n", 0, 0, {}},
      {"out of range",
       geo,
       "0000795 75 75.000X190 07 30.000W\r\n",
       0,
       1,
       {"minutes 75", "seconds 75", "beyond 90", "beyond 180", "\"X\""}},
      {"heading and identifier only", geo, "POINT LIST\r\n123\r\n", 0, 2, {"ends at column 3"}},
      {"quoted line", geo, "\"0000134 52\r\n30.000N\"\r\n", 0, 1, {"double quote makes one"}},
      {"Ctrl-Z before the end", geo, kGood + "\r\n\x1A" + kGood + "\r\n", 0, 1, {}},
      {"blanks before the end", geo, kGood + "\r\n   ", 62, 1, {}},
      {"beyond the data base real",
       geo,
       kGood + "\r\n0000234 52 9E99  N118 07 30.000W\r\n",
       6,
       1,
       {}},
      {"bad type suffix", geo, "0000134 52 30.5%N118 07 30.000W\r\n", 13, 1, {}},
      {"xy clean", xy, "7,1.5,-2.25\r\n8,100.5,200.25\r\n9 0 10\r\n-3.5 1e3 1D2\n", 0, 0, {}},
      {"xy UTM northing",
       xy,
       "1,32512344.9,5234567.89\r\n",
       0,
       1,
       {},
       "X 32512344.9 is stored as 32512344 (0.90 m lower): a 4-byte real keeps about 7 digits"},
      {"xy decimal commas",
       xy,
       "2 12,5 7,25\r\n",
       62,
       2,
       {"line goes on"},
       "\"12,5\" looks like a decimal comma: the comma separates numbers here, write 12.5"},
      {"xy elevation",
       xy,
       "3 10.5 20.5 101.25\r\n",
       62,
       2,
       {},
       "the line goes on after Y with \"101.25\": a trailing column"},
      {"xy heading line",
       xy,
       "ID,X,Y\r\n1,2,3\r\n",
       0,
       1,
       {"words"},
       "a heading line (no numbers)"},
      {"xy point over two lines", xy, "1,2\r\n3\r\n4,5,6\r\n", 0, 1, {"run over 2 lines"}},
      {"xy two points on a line", xy, "1,2,3,4,5,6\r\n", 0, 1, {"line goes on"}, "holds 6 numbers"},
      {"xy byte-order mark",
       xy,
       "\xEF\xBB\xBF"
       "1,100.5,200.5\r\n",
       0,
       1,
       {},
       "the file starts with a UTF-8 byte-order mark, which xymapdb reads as part of the "
       "identifier"},
      {"xy semicolons and decimal commas",
       xy,
       "1;1000,25;2000,5\r\n",
       0,
       1,
       {},
       "the fields are separated by semicolons, which xymapdb reads as part of a number: write "
       "\"1,1000.25,2000.5\""},
      {"xy a decimal comma splitting a number",
       xy,
       "1,12,5,3\r\n",
       62,
       2,
       {},
       "or does a decimal comma split a number in two?"},
      {"xy too small", xy, "1,1e-40,2\r\n", 0, 1, {"stored as 0"}},
      {"xy empty line at the end", xy, "1,2,3\r\n\r\n", 62, 1, {}},
      {"xy empty line between points",
       xy,
       "1,2,3\r\n\r\n4,5,6\r\n",
       62,
       2,
       {},
       "an empty line, which xymapdb reads as the number 0: delete it"},
      {"xy beyond a 4-byte real", xy, "1,2,3\r\n4,1e39,5\r\n", 6, 1, {}},
      {"xy beyond the data base real", xy, "1,2,3\r\n4,2e38,5\r\n", 6, 1, {}},
  };
}

// These are the answers typed into the builder's dialogue, one per line. Both variants name the
// data base DB and the point file pts.txt, and the test depends on these names when it writes the
// input and opens the result.
std::string session(MapVariant variant) {
  if (variant == MapVariant::Geographic) {
    return "DB\nTEST\n1\n34,52,30,N,118,7,30,W\npts.txt\n7\nN\n";
  }
  return "DB\nPLAN\n1\n100,50\npts.txt\n3\nN\n";
}

// For each row the real builder and the preview work on the same file, and then they are compared
// in three steps: whether and how they stop, what the preview warns about, and finally every point
// against the data base. A change to the builder's parsing that the preview does not follow shows
// up here.
TEST(PointPreview, EqualsTheBuiltDatabase) {
  for (const PreviewCase& c : cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("pts.txt", c.file);
    const bool geo = c.variant == MapVariant::Geographic;
    const ProgramResult built =
        run_in(dir.path(), geo ? "geomapdb" : "xymapdb", session(c.variant));
    // This does not end the test on a mismatch, and a nonzero status is expected in some rows; the
    // data base is read afterwards in either case.
    EXPECT_EQ(built.exit_code, c.builder_exit) << built.output;

    // All items are kept, since the pointers taken below refer into this vector. It must not grow
    // once those pointers exist.
    std::vector<CheckedItem> preview;
    PointCheckOptions options;
    options.variant = c.variant;
    const PointCheckSummary summary =
        check_point_file(posix_file_system(), dir.file("pts.txt"), options,
                         [&](const CheckedItem& item) { preview.push_back(item); });
    // The preview must foresee a stop exactly when the builder really stopped, neither more nor
    // less often.
    EXPECT_EQ(summary.stop_line.has_value(), c.builder_exit != 0) << summary.stop_text;
    if (c.builder_exit != 0) {
      // The builder's exit status is the number of its run-time error, so the same number must
      // appear in the preview's text.
      EXPECT_NE(summary.stop_text.find("error " + std::to_string(c.builder_exit)),
                std::string::npos)
          << summary.stop_text;
    }
    // A line of four numbers makes one point and leaves 3 over, and for this row the stop text
    // must also give that as the cause.
    if (c.file == "1,12,5,3\r\n") {
      EXPECT_NE(summary.stop_text.find("not a multiple of three"), std::string::npos);
    }

    // Warnings about the whole file and about single items are gathered into one list, because the
    // expected words may come from either.
    std::vector<std::string> warnings = summary.file_warnings;
    std::vector<const CheckedItem*> points;
    for (const CheckedItem& item : preview) {
      warnings.insert(warnings.end(), item.warnings.begin(), item.warnings.end());
      // An item without a point, such as a dropped line, can carry warnings but has no counterpart
      // in the data base.
      if (item.point) points.push_back(&item);
    }
    EXPECT_EQ(summary.points, points.size());
    EXPECT_EQ(summary.warnings, c.warnings) << ::testing::PrintToString(warnings);
    // Only the first item that has warnings is looked at, and only its first message: the message
    // about the typing slip should lead, before those on its consequences. Rows without warnings
    // pass through the loop untouched.
    for (const CheckedItem& item : preview) {
      if (item.warnings.empty()) continue;
      EXPECT_NE(item.warnings[0].find(c.first), std::string::npos) << item.warnings[0];
      break;
    }
    for (const char* words : c.expected) {
      bool found = false;
      for (const std::string& w : warnings) found = found || w.find(words) != std::string::npos;
      EXPECT_TRUE(found) << words << " in " << ::testing::PrintToString(warnings);
    }

    // After a run-time error, too, the data base must open and hold the points that came before
    // the stop.
    MapDatabaseReader reader(posix_file_system(), dir.file("DB.NDX"), dir.file("DB.LSF"),
                             c.variant);
    // The header keeps the count as a real number, hence the cast. The test ends on a mismatch,
    // since pairing the points one by one would then be meaningless.
    ASSERT_EQ(reader.header().point_count, static_cast<float>(points.size()));
    PointEntry entry;
    for (const CheckedItem* point : points) {
      ASSERT_TRUE(reader.next_point(entry));
      // The comparison is exact, without a margin: the preview has to repeat the builder's
      // rounding, not merely come close to it.
      EXPECT_EQ(entry.identifier, point->identifier) << "line " << point->line;
      EXPECT_EQ(entry.latitude_or_x, point->latitude_or_x) << "line " << point->line;
      EXPECT_EQ(entry.longitude_or_y, point->longitude_or_y) << "line " << point->line;
    }
    // The data base must end together with the preview.
    EXPECT_FALSE(reader.next_point(entry));
  }
}

// A FIFO is read once, as the builders read it: every item tied to its own line.
TEST(PointPreview, ReadsAFifoOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFOs";
#else
  TempDir dir;
  std::string file;
  // Each line is 34 bytes long, so the 3000 lines make 102,000 bytes. That is more than the 64 KiB
  // a Linux pipe holds by default, so the checker has to read while the writer is still writing.
  for (int i = 1; i <= 3000; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "%05d34 52 30.000N118 07 30.000W\r\n", i);
    file += line;
  }
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // Opening a FIFO for writing waits until someone opens it for reading, so the writer needs its
  // own thread. A checker that opened the file a second time would wait for a writer that has
  // already gone.
  std::thread writer([&] { std::ofstream(dir.file("fifo"), std::ios::binary) << file; });
  // The variant is not set, so the geographic lines written above are read under the default.
  PointCheckOptions options;
  std::uint64_t last_line = 0;
  const PointCheckSummary summary =
      check_point_file(posix_file_system(), dir.file("fifo"), options,
                       [&](const CheckedItem& item) { last_line = item.line; });
  // The thread uses the text and the directory by reference and must have ended before either goes
  // out of scope.
  writer.join();
  EXPECT_EQ(summary.lines_read, 3000u);
  EXPECT_EQ(summary.points, 3000u);
  EXPECT_EQ(summary.warnings, 0u);
  // Besides the totals, the last item must carry the number of the last line, which shows that the
  // line count did not drift over the blocks read.
  EXPECT_EQ(last_line, 3000u);
#endif
}

// The builder refuses the point after the last one a data base numbers exactly.
TEST(PointPreview, StopsAtTheMostPointsOfADataBase) {
  // The limit lies just below 2^24 = 16777216, up to which a 4-byte real can hold every whole
  // number.
  EXPECT_EQ(kMostDatabasePoints, 16777211u);
  TempDir dir;
  dir.write("pts.txt", "7,1,2\r\nHEADING\r\n" + kGood + "\r\n");
  dir.write("geo.txt", kGood + "\r\nHEADING\r\n" + kGood + "\r\n" + kGood + "\r\n");
  for (const MapVariant variant : {MapVariant::Geographic, MapVariant::Planar}) {
    PointCheckOptions options;
    options.variant = variant;
    // A file that reaches the real limit would be huge, so the limit is lowered to 2 and 1 points
    // and the stop is reached within a few lines.
    options.most_points = variant == MapVariant::Geographic ? 2 : 1;
    const bool geo = variant == MapVariant::Geographic;
    // No callback is given: the summary alone must still be complete.
    const PointCheckSummary summary = check_point_file(
        posix_file_system(), dir.file(geo ? "geo.txt" : "pts.txt"), options, nullptr);
    EXPECT_EQ(summary.points, options.most_points);
    ASSERT_TRUE(summary.stop_line.has_value());
    EXPECT_EQ(*summary.stop_line, geo ? 4u : 2u);
    EXPECT_NE(summary.stop_text.find("run-time error 6 \"Overflow\""), std::string::npos);
  }
}

// The program's exit status has three values here: 0 when there is nothing to warn about, 1 when
// there are warnings, and 2 when the run itself fails.
TEST(Mapdbpoints, ExitStatusAndReport) {
  TempDir dir;
  dir.write("good.txt", kGood + "\r\n");
  dir.write("bad.txt", "HEADER\r\n" + kGood + ",52\r\n\r\n");
  const RunResult clean = run({"--geo", dir.file("good.txt")});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out,
            "line 1: point 1 at 34.875, -118.125\n"
            "1 line read, 1 point, 0 dropped, 0 warnings\n");
  EXPECT_EQ(clean.err, "");

  // In CSV form standard output carries nothing but rows, so that another program can read it, and
  // the summary and the hint go to standard error. Quotes within a message are doubled.
  const RunResult warned = run({"--geo", "--format=csv", dir.file("bad.txt")});
  EXPECT_EQ(warned.status, 1);
  EXPECT_EQ(warned.out,
            "line,status,identifier,first,second,message\r\n"
            "1,dropped,,,,\"columns 1-5 hold \"\"HEADE\"\", not a five-digit identifier\"\r\n"
            "2,point,1,34.875,-118.125,\r\n"
            "2,warning,1,34.875,-118.125,\"the line goes on after the longitude with \"\"52\"\": a "
            "trailing column (an elevation, a date?): delete it, or let --fix --drop-extra-columns "
            "drop it\"\r\n"
            "2,warning,1,34.875,-118.125,a comma ends the line here: the rest of the line is "
            "read as the next point line\r\n"
            "2,point,52,0,0,\r\n"
            "2,warning,52,0,0,\"the line ends at column 2: the fields after it are empty "
            "(numbers 0, hemisphere S or W)\"\r\n"
            "3,dropped,,,,empty line\r\n");
  EXPECT_EQ(warned.err,
            "3 lines read, 2 points, 2 dropped, 2 warnings\n" + std::string(kFixHint) + "\n");

  // A dropped line leads with its slip, then the builder's reason.
  dir.write("short.txt", "    1 34 52 30.000N118 07 30.000W\r\n");
  EXPECT_EQ(run({"--geo", dir.file("short.txt")}).out,
            "line 1: dropped: identifier \"1\" has 1 digit: write \"00001\" (columns 1-5)\n"
            "    columns 1-5 hold \"1 34 \", not a five-digit identifier\n"
            "1 line read, 0 points, 1 dropped, 1 warning\n" +
                std::string(kFixHint) + "\n");

  // Blanks before a line read right are a note, shown only when asked for.
  dir.write("indented.txt", "  " + kGood + "\r\n");
  // A note does not raise the status: it stays 0 with or without --verbose.
  EXPECT_EQ(run({"--geo", dir.file("indented.txt")}).status, 0);
  EXPECT_EQ(run({"--geo", "--verbose", dir.file("indented.txt")}).out,
            "line 1: point 1 at 34.875, -118.125\n"
            "  note: 2 blanks or TABs before the line dropped: its columns count from the first "
            "character after them\n"
            "1 line read, 1 point, 0 dropped, 0 warnings\n");

  // The bounds are given as south, west, north, east. The point at 34.875, -118.125 is exactly the
  // north-west corner, so a point on the edge counts as on the sheet.
  const RunResult sheet =
      run({"--geo", "--sheet", "34.75,-118.125,34.875,-118", dir.file("good.txt")});
  EXPECT_EQ(sheet.status, 0) << sheet.out;
  // The standard sheet the dialogue would derive from map type 1 and that north-west corner.
  EXPECT_EQ(run({"--sheet", "1:34,52,30,N,118,7,30,W", "--geo", dir.file("good.txt")}).status, 0);
  // With the corner at 34 37 30, which is 34.625, the sheet lies entirely south of the point at
  // 34.875, and the run warns.
  EXPECT_EQ(run({"--geo", "--sheet", "1:34,37,30,N,118,7,30,W", dir.file("good.txt")}).status, 1);
  const RunResult off_sheet = run({"--geo", "--sheet=0,0,1,1", dir.file("good.txt")});
  EXPECT_EQ(off_sheet.status, 1);
  EXPECT_NE(off_sheet.out.find("outside the sheet"), std::string::npos);

  dir.write("utm.txt", "1,512345.25,5234567.89\r\n");
  // Y 5234567.89 lies where 4-byte reals are 0.5 apart and is stored as 5234568, a move of 0.11.
  // The default tolerance reports that, and one of 0.5 lets it pass.
  EXPECT_EQ(run({"--xy", dir.file("utm.txt")}).status, 1);
  EXPECT_EQ(run({"--xy", "--tolerance", "0.5", dir.file("utm.txt")}).status, 0);
  // 8388608.5 lies halfway between two 4-byte reals and is stored as 8388608: a move of
  // exactly the tolerance is within it, a hair more is not.
  dir.write("halfway.txt", "1,8388608.5,0\r\n");
  EXPECT_EQ(run({"--xy", "--tolerance", "0.5", dir.file("halfway.txt")}).status, 0);
  EXPECT_EQ(run({"--xy", "--tolerance", "0.4999", dir.file("halfway.txt")}).status, 1);

  // A report that cannot be written is no success.
  std::ostringstream broken, broken_err;
  // Setting badbit makes every write to the stream fail, standing for a full disk or a closed
  // pipe.
  broken.setstate(std::ios::badbit);
  EXPECT_EQ(
      run_mapdbpoints({"--geo", dir.file("good.txt")}, posix_file_system(), broken, broken_err), 2);
  EXPECT_NE(broken_err.str().find("could not be written"), std::string::npos);

  const RunResult missing = run({"--xy", dir.file("none.txt")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("File not found"), std::string::npos);
  EXPECT_EQ(run({"--xy", dir.path()}).status, 2);
}

// A slip repeated on every line is shown a hundred times, then counted; --summary gives one
// line per kind of slip.
TEST(Mapdbpoints, ReportsAreBoundedAndSummed) {
  // 150 lines share one slip and a clean line follows, which shows whether items after the limit
  // are still reported.
  TempDir dir;
  std::string file;
  for (int i = 1; i <= 150; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "%05d34 52 30N118 07 30W\r\n", i);
    file += line;
  }
  file += "0015134 52 30.000N118 07 30.000W\r\n";
  dir.write("pts.txt", file);
  const RunResult full = run({"--geo", dir.file("pts.txt")});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.out.find("line 100: point 100"), std::string::npos);
  EXPECT_EQ(full.out.find("line 101: point 101"), std::string::npos);
  EXPECT_NE(full.out.find("line 151: point 151"), std::string::npos);
  // The value in the message is replaced by "..." so that lines with different seconds would fall
  // under the same kind. 150 lines less the 100 shown leave 50, and the total still counts all
  // 150.
  EXPECT_NE(full.out.find("and 50 more lines of the kind: latitude seconds \"...\" have no "
                          "decimals\n"),
            std::string::npos)
      << full.out;
  EXPECT_NE(full.out.find("151 lines read, 151 points, 0 dropped, 150 warnings\n"),
            std::string::npos);
  const RunResult summary = run({"--geo", "--summary", dir.file("pts.txt")});
  EXPECT_EQ(summary.status, 1);
  // Five line numbers are given as examples, then an ellipsis; the clean line does not appear at
  // all.
  EXPECT_EQ(summary.out,
            "150 lines: latitude seconds \"...\" have no decimals (lines 1, 2, 3, 4, 5, ...)\n"
            "151 lines read, 151 points, 0 dropped, 150 warnings\n" +
                std::string(kFixHint) + "\n");
}

// Each argument list breaks one rule, such as both variants at once, no point file, an option
// without the one it belongs to, or a value that does not parse. All must be refused with nothing
// on standard output.
TEST(Mapdbpoints, UsageErrors) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {},
           {"--geo", "--xy", "pts.txt"},
           {"--geo", "a", "b"},
           {"--geo"},
           {"--xy", "--tolerance", "-1", "pts.txt"},
           {"--xy", "--tolerance"},
           {"--geo", "--tolerance", "1", "pts.txt"},
           {"--geo", "--sheet", "1,2,3", "pts.txt"},
           {"--geo", "--sheet", "1,2,3,x", "pts.txt"},
           {"--geo", "--sheet", "1,2,3,4,", "pts.txt"},
           {"--geo", "--sheet", "1:34,52,31,N,118,7,30,W", "pts.txt"},  // off the grid
           {"--geo", "--sheet", "5:34,52,30,N,118,7,30,W", "pts.txt"},
           {"--geo", "--sheet", "1:34,52,30,N,118,7,30", "pts.txt"},
           {"--xy", "--sheet", "1:34,52,30,N,118,7,30,W", "pts.txt"},
           {"--xy", "--format", "json", "pts.txt"},
           {"--xy", "--bogus", "pts.txt"},
           {"--xy", "--force", "pts.txt"},
           {"--geo", "--drop-extra-columns", "pts.txt"},
           {"--geo", "--summary", "--format", "csv", "pts.txt"},
           {"--geo", "--fix=", "pts.txt"},
       }) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const RunResult result = run(arguments);
    // A file that cannot be read gives status 2 as well, so the form of the message is checked
    // too.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // Searching backwards from position 0 finds the text only at the very start, so this tests for
    // a prefix.
    EXPECT_EQ(result.err.rfind("mapdbpoints: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("\nTry 'mapdbpoints --help' for more information.\n"),
              std::string::npos)
        << result.err;
  }
  // Help that was asked for is no error: it goes to standard output with status 0.
  EXPECT_EQ(run({"--help"}).status, 0);
  EXPECT_EQ(run({"--help"}).out.rfind("Usage: mapdbpoints", 0), 0u);
  EXPECT_EQ(run({"--version"}).out.rfind("mapdbpoints (mapdb) ", 0), 0u);
}

}  // namespace
}  // namespace mapdb
