// Loose geographic point lines: the reading of each form, the fixed line written for it,
// the values geomapdb really stores for that fixed line (built in line mode and read back)
// against the values the loose line meant, and the first message about the slip.

#include "points/loose_point_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mapdb/map_database_reader.h"
#include "services/files/file_system.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// One row ties four views of the same point together: the text typed, the fixed-column line
// expected from it, the angles it means, and part of the message about its first slip. South and
// west are negative, so 34 52 30 N 118 07 30 W stands as 34.875 and -118.125.
struct LooseCase {
  const char* typed;
  const char* fixed;
  double latitude;   // what the typed line means, in signed decimal degrees
  double longitude;  // (a value written exactly in decimal digits)
  // An empty string here says that no slip at all may be reported; other text only has to occur
  // somewhere in the message.
  const char* slip;  // words of the first message
};

// The table is built once and handed out by reference, because the storing test walks it twice and
// pairs the rows with the points read back purely by position. The row order is therefore also the
// order of the lines in the point file.
const std::vector<LooseCase>& loose_cases() {
  // Each row takes a different way of typing. For "00009 34 52.5 N 118 7.25 W" the half minute
  // becomes 30.000 seconds and the quarter minute 15.000, which gives 34.875 and -118.1208333. A
  // seconds value that rounds up to 60 must carry: 59.9996 after 52 minutes is written as 53
  // 00.000.
  static const std::vector<LooseCase> cases = {
      {"0000134 52 30.000N118 07 30.000W", "0000134 52 30.000N118 07 30.000W", 34.875, -118.125,
       ""},
      {"0000134 52 30.000n118 07 30.000w", "0000134 52 30.000N118 07 30.000W", 34.875, -118.125,
       ""},
      {"00001 34 52 30 N 118 7 30 W", "0000134 52 30.000N118 07 30.000W", 34.875, -118.125,
       "a blank at column 6 after the identifier: the latitude must start in column 6"},
      {"0000434 52 30N118 07 30W", "0000434 52 30.000N118 07 30.000W", 34.875, -118.125,
       "latitude seconds \"30\" have no decimals: write \"30.000\" (columns 12-17)"},
      {"0000834\t52 30.000N118 07 30.000W", "0000834 52 30.000N118 07 30.000W", 34.875, -118.125,
       "a TAB at column 8: use blanks"},
      {"1 34 52 30.000 N 118 07 30.000 W", "0000134 52 30.000N118 07 30.000W", 34.875, -118.125,
       "identifier \"1\" has 1 digit: write \"00001\" (columns 1-5)"},
      {"    7\t34\t52\t30.5\tS\t18\t7\t3\tE", "0000734 52 30.500S018 07 03.000E",
       -34.87513888888889, 18.11750, "identifier \"7\" has 1 digit: write \"00007\""},
      {"00001 34°52'30.000\"N 118°07'30.000\"W", "0000134 52 30.000N118 07 30.000W", 34.875,
       -118.125, "a blank at column 6"},
      {"0000134°52'30\"N118°07'30\"W", "0000134 52 30.000N118 07 30.000W", 34.875, -118.125,
       "the degree mark \"°\" at column 8: write no marks"},
      {"00002 34º52′30.25″N 118º7′30″W", "0000234 52 30.250N118 07 30.000W", 34.875069444444444,
       -118.125, "blank at column 6"},
      {"00003 34d52m30sN 118d07m30sW", "0000334 52 30.000N118 07 30.000W", 34.875, -118.125,
       "a blank at column 6"},
      {"00005 N34 52 30.000 W118 7 30", "0000534 52 30.000N118 07 30.000W", 34.875, -118.125,
       "the hemisphere letter \"N\" stands before the latitude"},
      {"00006,34.875,-118.125", "0000634 52 30.000N118 07 30.000W", 34.875, -118.125,
       "latitude \"34.875\" is in decimal degrees: write \"34 52 30.000N\" (columns 6-18)"},
      {"00006 -34.5 18.25", "0000634 30 00.000S018 15 00.000E", -34.5, 18.25, "decimal degrees"},
      {"00009 34 52.5 N 118 7.25 W", "0000934 52 30.000N118 07 15.000W", 34.875,
       -118.120833333333333, "decimal minutes"},
      {"0001034 52 30.12345N118 07 30.0004 W", "0001034 52 30.123N118 07 30.000W",
       34.87503416666667, -118.125, "have 5 decimals: write \"30.123\""},
      {"00011 34 52 59.9996N 118 07 30W", "0001134 53 00.000N118 07 30.000W", 34.88333333333333,
       -118.125, "a blank at column 6"},
      {"00012 118 7 30 W 34 52 30 N", "0001234 52 30.000N118 07 30.000W", 34.875, -118.125,
       "the longitude stands before the latitude"},
      {"\t0001304 37 30.000N8 07 30.000E", "0001304 37 30.000N008 07 30.000E", 4.625, 8.125,
       "longitude degrees \"8\" have 1 digit: write \"008\" (columns 19-21)"},
      {"00014 -34 52 30 -118 7 30", "0001434 52 30.000S118 07 30.000W", -34.875, -118.125,
       "has a minus sign"},
      {"00015 34.87512345 -118.125", "0001534 52 30.444N118 07 30.000W", 34.87512345, -118.125,
       "decimal degrees"},
      {"  12334 52 30.000N118 07 30.000W", "0012334 52 30.000N118 07 30.000W", 34.875, -118.125,
       "the identifier \"123\" stands right-aligned after 2 blanks, which geomapdb drops: write "
       "\"00123\" (columns 1-5)"},
      {"   1234 52 30.000N118 07 30.000W", "0001234 52 30.000N118 07 30.000W", 34.875, -118.125,
       "right-aligned after 3 blanks"},
      {"00016;34,875;-118,125", "0001634 52 30.000N118 07 30.000W", 34.875, -118.125,
       "the fields are separated by semicolons, with decimal commas"},
      {"00017,\"34°52'30\"\"N\",\"118°7'30\"\"W\"", "0001734 52 30.000N118 07 30.000W", 34.875,
       -118.125, "a comma at column 6"},
      {"00018 34:52:30.000N 118:07:30.000W", "0001834 52 30.000N118 07 30.000W", 34.875, -118.125,
       "a blank at column 6"},
  };
  return cases;
}

// The rows are used in two passes. The first repairs each typed line and collects the results in
// one point file; the builder then makes a data base of it, and the second pass compares the
// stored points with the rows, so that a fixed line is judged by what the builder makes of it as
// well as by its text.
TEST(LoosePointLine, FixedLineStoresWhatTheLooseLineMeant) {
  TempDir dir;
  std::string file;
  for (const LooseCase& c : loose_cases()) {
    SCOPED_TRACE(c.typed);
    const LooseReading reading = read_loose_point_line(c.typed);
    // A row that is not read would add no proper line to the file, and the later rows would then
    // be compared with the wrong points; so the test ends here instead of going on.
    ASSERT_TRUE(reading.read) << reading.reason;
    EXPECT_EQ(reading.fixed, c.fixed);
    // Searching for an empty string succeeds in any text, so a row without a slip needs a
    // comparison of its own.
    if (std::string(c.slip).empty()) {
      EXPECT_EQ(reading.slip, "");
    } else {
      EXPECT_NE(reading.slip.find(c.slip), std::string::npos) << reading.slip;
    }
    file += reading.fixed + "\r\n";
  }
  dir.write("pts.txt", file);
  // The lines fed to the builder name the data base DB and the point file pts.txt, which must
  // match the file written above and the two files opened below.
  const ProgramResult built =
      run_in(dir.path(), "geomapdb", "DB\nTEST\n1\n34,52,30,N,118,7,30,W\npts.txt\n7\nN\n");
  ASSERT_EQ(built.exit_code, 0) << built.output;
  MapDatabaseReader reader(posix_file_system(), dir.file("DB.NDX"), dir.file("DB.LSF"),
                           MapVariant::Geographic);
  PointEntry entry;
  // The second pass relies on the builder keeping the order of the lines: the n-th point read
  // belongs to the n-th row.
  for (const LooseCase& c : loose_cases()) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(reader.next_point(entry));
    // The meant value and the stored one agree to the last bit, or within the rounding of
    // the seconds to three decimals where the line had more.
    const bool rounded = !read_loose_point_line(c.typed).rounding.empty();
    // A non-empty rounding text tells that digits were dropped from at least one angle, and both
    // angles are then compared loosely. The margin is half of 0.001 seconds turned into degrees,
    // 0.0005 / 3600, or about 0.00000014.
    if (rounded) {
      EXPECT_NEAR(entry.latitude_or_x, c.latitude, 0.0005 / 3600);
      EXPECT_NEAR(entry.longitude_or_y, c.longitude, 0.0005 / 3600);
    } else {
      EXPECT_EQ(entry.latitude_or_x, c.latitude);
      EXPECT_EQ(entry.longitude_or_y, c.longitude);
    }
  }
  // One more read must fail, or the builder made more points than there are rows.
  EXPECT_FALSE(reader.next_point(entry));
}

// Each of these lines leaves more than one reading open or breaks a rule of the format, and must
// be refused with a reason rather than repaired by a guess.
TEST(LoosePointLine, RefusesWhatCannotBeReadOneWayOnly) {
  struct Refused {
    const char* typed;
    const char* reason;
  };
  // Small differences decide. Degrees, minutes and seconds without signs or letters are refused
  // here, while the same angles with minus signs are read in the table above. In "  12345 30 00 N
  // 118 7 30 W" the digits may be one five-digit identifier, or the right-aligned identifier 123
  // followed by 45 degrees, so the reason names both.
  for (const Refused& c : std::vector<Refused>{
           {"00001 34 52 30 118 7 30",
            "no hemisphere letter for the latitude: write N or S in column 18"},
           {"00001 34 52 118 7 30 W", "which are the latitude's"},
           {"00001 95 00 00 N 118 7 30 W", "beyond 90"},
           {"00001 34 75 00 N 118 7 30 W", "60 or more"},
           {"00001 34 52 30 N 118 7 30 W 125.5",
            "the line goes on after the longitude with \"125.5\": a trailing column"},
           {"00001 34.875 -118.125 125.5", "trailing column"},
           {"  12345 30 00 N 118 7 30 W", "identifier 12345 or 00123?"},
           {"00001;34,875;-118.125", "decimal comma where other numbers"},
           {"00001;34,87,5;-118,125", "two decimal commas"},
           {"00001 34 52 30 N 118 7 30 N", "both angles carry a latitude letter"},
           {"POINT LIST", "does not start with an identifier"},
           {"00001 34 52 30 N 118 7 30 W elevation", "trailing column"},
           {"00001 34 52 30 N 118 7 30 elevation", "column 27 holds \"e\", which is neither"},
           {"123456789 34 52 30 N 118 7 30 W", "more than five digits"},
           {"00001 -34 52 30 S 118 7 30 W", "both a minus sign and"},
           {"", "empty"},
           {"000134 52 30.000N118 07 30.000W", "run together in \"000134\""},
           {"00001 34 52 30,5 N 118 7 30 W",
            "\"30,5\" looks like a decimal comma: a comma ends "
            "the point line, write 30.5"},
       }) {
    SCOPED_TRACE(c.typed);
    const LooseReading reading = read_loose_point_line(c.typed);
    // If a line is read after all, the failure shows the fixed line that was made of it.
    EXPECT_FALSE(reading.read) << reading.fixed;
    EXPECT_NE(reading.reason.find(c.reason), std::string::npos) << reading.reason;
  }
}

}  // namespace
}  // namespace mapdb

namespace mapdb {
namespace {

// Rounding to the fixed columns' 0.001 seconds is half up on the exact digits typed: a 5
// right after the kept digits rounds up, whatever follows it, and nothing less does.
TEST(LoosePointLine, RoundsHalfUpToTheMillisecond) {
  // No slip or stored value is checked for these rows, only the digits written after the rounding.
  struct Rounded {
    const char* typed;
    const char* fixed;
  };
  // In decimal degrees the digits are judged after the change to seconds: 0.00000125 degrees are
  // 0.0045 seconds and round up to 0.005, while 0.00000124 are 0.004464 and go down to 0.004.
  // Likewise 0.000025 minutes are 0.0015 seconds and become 0.002. A value such as 30.1235 has no
  // exact binary form, so a result right at the half must not depend on a binary approximation.
  for (const Rounded& c : std::vector<Rounded>{
           {"00001 34 52 30.1235 N 118 7 30 W", "0000134 52 30.124N118 07 30.000W"},
           {"00001 34 52 30.12350000001 N 118 7 30 W", "0000134 52 30.124N118 07 30.000W"},
           {"00001 34 52 30.12349999 N 118 7 30 W", "0000134 52 30.123N118 07 30.000W"},
           {"00001 34 52 30.1236 N 118 7 30.0005 W", "0000134 52 30.124N118 07 30.001W"},
           {"00001 34 52 59.9995 N 118 7 30 W", "0000134 53 00.000N118 07 30.000W"},
           {"00001 34.00000125 -118.125", "0000134 00 00.005N118 07 30.000W"},
           {"00001 34.00000124 -118.125", "0000134 00 00.004N118 07 30.000W"},
           {"00001 34 52.000025 N 118 7 30 W", "0000134 52 00.002N118 07 30.000W"},
       }) {
    SCOPED_TRACE(c.typed);
    const LooseReading reading = read_loose_point_line(c.typed);
    ASSERT_TRUE(reading.read) << reading.reason;
    EXPECT_EQ(reading.fixed, c.fixed);
    // Every row drops digits, so each must also say that it rounded, whichever way the last digit
    // went.
    EXPECT_NE(reading.rounding.find("rounded to"), std::string::npos) << reading.rounding;
  }
}

}  // namespace
}  // namespace mapdb
