// mapdbpoints --fix: the copy it writes, line by line, what it lists, and the files it
// touches; the copy of a loose file is then clean for the check and builds as meant.

#include "points/point_file_fix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "points/point_check.h"
#include "points/points_run.h"
#include "services/files/file_system.h"
#include "tests/points/mapdbpoints_in_process.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// A row holds a whole point file and the copy expected from it byte for byte, with the two counts
// of the summary.
struct FixCase {
  const char* name;
  MapVariant variant;
  std::string file;
  std::string copy;
  // A new line end alone does not count as a change: the row with LF, CR and no last line end
  // expects 0 although its copy has CR LF throughout.
  std::uint64_t changed;
  // Lines that still need a person are counted here, which can include one whose text was
  // repaired.
  std::uint64_t left;
  std::vector<const char*> notes;  // words each found in the note of a listed line
};

// These three lines already stand in the fixed columns: identifier in 1-5, latitude in 6-18,
// longitude in 19-32. They must come through the repair unchanged, so they serve as the clean
// lines in the rows below.
const std::string kGood = "0000134 52 30.000N118 07 30.000W";
const std::string kGood2 = "0000234 52 30.000N118 07 30.000W";
const std::string kGood3 = "0000334 52 30.000N118 07 30.000W";

std::vector<FixCase> fix_cases() {
  const auto geo = MapVariant::Geographic;
  const auto xy = MapVariant::Planar;
  // The counts follow from the lines. In the row with empty planar lines, three empty or blank
  // lines are removed and the semicolon line is rewritten, so 4 are changed; the line with the
  // large Y and the one with four numbers are the 2 left. Empty geographic lines stay in the copy,
  // since there they are no number. Where identifier 1 is given again, the second line is repaired
  // in the copy and yet counts as left, because the repeated identifier remains.
  return {
      {"clean, CR LF",
       geo,
       kGood + "\r\n" + kGood2 + "\r\n",
       kGood + "\r\n" + kGood2 + "\r\n",
       0,
       0,
       {}},
      {"LF, CR and no last line end",
       geo,
       kGood + "\n\n" + kGood2 + "\r" + kGood3,
       kGood + "\r\n\r\n" + kGood2 + "\r\n" + kGood3 + "\r\n",
       0,
       0,
       {}},
      {"byte-order mark and a loose line",
       geo,
       "\xEF\xBB\xBF" + kGood + "\r\n00002 34 52 30 N 118 7 30 W\n",
       kGood + "\r\n0000234 52 30.000N118 07 30.000W\r\n",
       2,
       0,
       {"byte-order mark removed"}},
      {"rounded seconds",
       geo,
       "00003 34 52 30.1236 N 118 7 30 W\r\n",
       "0000334 52 30.124N118 07 30.000W\r\n",
       1,
       0,
       {"rounded to 30.124 (0.01 m)"}},
      {"left as they are",
       geo,
       "POINT LIST\r\n00004 34 52 30 118 7 30\r\n00005 34.87512345 -118.125\r\n\x1A",
       "POINT LIST\r\n00004 34 52 30 118 7 30\r\n0000534 52 30.444N118 07 30.000W\r\n\x1A",
       1,
       2,
       {"geomapdb drops it", "no hemisphere letter",
        "latitude \"34.87512345\" rounded to 34 52 30.444N (0.01 m)"}},
      {"a number the builder stops at",
       geo,
       "0000134 52 30.5%N118 07 30.000W\r\n",
       "0000134 52 30.5%N118 07 30.000W\r\n",
       0,
       1,
       {"column 16 holds \"%\""}},
      {"an identifier given again: repaired, and listed",
       geo,
       kGood + "\r\n00001 34 52 30 N 118 7 30 W\r\n" + kGood + "\r\n",
       kGood + "\r\n" + kGood + "\r\n" + kGood + "\r\n",
       0,
       2,
       {"identifier 1 again: the point of line 1 has it too"}},
      {"a line too long to be a point line",
       geo,
       std::string(5000, '7') + "\r\n" + kGood,
       std::string(5000, '7') + "\r\n" + kGood + "\r\n",
       0,
       1,
       {"longer than 4096"}},
      {"planar separators",
       xy,
       "1 5123.25\t5234.5\n2, 3 ,4\r\n5,6,7\r\n",
       "1,5123.25,5234.5\r\n2,3,4\r\n5,6,7\r\n",
       2,
       0,
       {}},
      {"planar lines the check warns about, and empty lines",
       xy,
       "1,512345.25,5234567.89\r\n\r\n2;1000,25;2000,5\r\n3,1,2,312.5\r\n\r\n \r\n",
       "1,512345.25,5234567.89\r\n2,1000.25,2000.5\r\n3,1,2,312.5\r\n",
       4,
       2,
       {"0.11 m higher", "trailing column",
        "an empty line, which xymapdb reads as the number 0, "
        "removed"}},
      {"planar decimal commas and headings",
       xy,
       "ID X Y\r\n1 12,5 7,25\r\n1 2 3 4\r\n",
       "ID X Y\r\n1 12,5 7,25\r\n1 2 3 4\r\n",
       0,
       3,
       {"a heading line", "write 12.5", "trailing column"}},
  };
}

TEST(PointFileFix, WritesTheCopyAndListsTheLines) {
  for (const FixCase& c : fix_cases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("in.txt", c.file);
    std::string copy;
    std::vector<FixedLine> listed;
    // The repair gives its result through two callbacks: one receives the bytes of the copy,
    // possibly in several pieces, so they are appended; the other receives the lines to be listed
    // with their notes.
    const FixSummary summary = fix_point_file(
        posix_file_system(), dir.file("in.txt"), c.variant,
        [&](std::string_view bytes) { copy.append(bytes); },
        [&](const FixedLine& line) { listed.push_back(line); });
    EXPECT_EQ(copy, c.copy);
    EXPECT_EQ(summary.changed, c.changed);
    EXPECT_EQ(summary.left, c.left);
    // The words may turn up in the note of any listed line, so a row need not say which line
    // carries which note.
    for (const char* words : c.notes) {
      bool found = false;
      for (const FixedLine& line : listed)
        found = found || line.note.find(words) != std::string::npos;
      EXPECT_TRUE(found) << words;
    }
    // The point file itself must have the same bytes after the run as before it.
    EXPECT_EQ(dir.read("in.txt"), c.file);
  }
}

// The runs below share one directory and build on one another: the copy made first is checked,
// then stands in the way of a second run, and is at last replaced by force.
TEST(PointFileFix, CopyIsCleanAndNeverReplacesUnasked) {
  TempDir dir;
  // Three ways of typing in one file: blanks between the fields, TABs with degree marks, and
  // signed decimal degrees separated by commas.
  const std::string loose =
      "00001 34 52 30 N 118 7 30 W\n00002\t34°48'15.25\"N\t118°3'45.5\"W\n00003,34.875,-118.125\n";
  dir.write("loose.txt", loose);
  const RunResult fixed = run({"--geo", "--fix", dir.file("out.txt"), dir.file("loose.txt")});
  EXPECT_EQ(fixed.status, 0) << fixed.err;
  // TABs are shown as <TAB> in the listing, so that a reader can see what stood in the line.
  EXPECT_NE(fixed.out.find("line 2: \"00002<TAB>34°48'15.25\"N<TAB>118°3'45.5\"W\" -> "
                           "\"0000234 48 15.250N118 03 45.500W\""),
            std::string::npos)
      << fixed.out;
  EXPECT_NE(fixed.out.find("3 lines read, 3 changed, 0 left as they were"), std::string::npos);
  EXPECT_EQ(dir.read("loose.txt"), loose);
  // The copy goes through the ordinary check, and status 0 means that it has nothing to warn
  // about. Point 2 shows that the value survived: 48 minutes and 15.25 seconds are 0.8 +
  // 0.00423611 degrees, hence 34.80423611.
  const RunResult check = run({"--geo", dir.file("out.txt")});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("line 2: point 2 at 34.80423611111111, -118.06263888888888"),
            std::string::npos)
      << check.out;

  // OUT is kept unless --force; the point file itself is never OUT.
  dir.write("out.txt", "keep");
  const RunResult again = run({"--geo", "--fix", dir.file("out.txt"), dir.file("loose.txt")});
  // The refusal has to come before anything is written, which the unchanged "keep" below confirms.
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("exists: give --force"), std::string::npos) << again.err;
  EXPECT_EQ(dir.read("out.txt"), "keep");
  EXPECT_EQ(run({"--geo", "--force", "--fix", dir.file("out.txt"), dir.file("loose.txt")}).status,
            0);
  EXPECT_NE(dir.read("out.txt"), "keep");
  // Here --force does not help: writing over the file being read would destroy the only source, so
  // the run must end with status 2 and leave the bytes alone.
  const RunResult itself =
      run({"--geo", "--force", "--fix", dir.file("loose.txt"), dir.file("loose.txt")});
  EXPECT_EQ(itself.status, 2);
  EXPECT_EQ(dir.read("loose.txt"), loose);
  // A point file that cannot be read leaves no copy behind.
  EXPECT_EQ(run({"--geo", "--fix", dir.file("new.txt"), dir.file("none.txt")}).status, 2);
  // A directory given as the point file fails in the same way as a missing file.
  EXPECT_EQ(run({"--geo", "--fix", dir.file("new.txt"), dir.path()}).status, 2);
  const RunResult listing = run({"--geo", "--fix", dir.file("new.txt"), dir.file("none.txt")});
  EXPECT_NE(listing.err.find("File not found"), std::string::npos) << listing.err;
  EXPECT_EQ(run({"--xy", "--fix", dir.file("new.txt"), dir.file("none.txt")}).status, 2);
  // Neither the copy nor a file of its name with ".part" added may remain after the four failed
  // runs above, which all named new.txt.
  EXPECT_FALSE(std::ifstream(dir.file("new.txt")).good());
  EXPECT_FALSE(std::ifstream(dir.file("new.txt.part")).good());
}

}  // namespace
}  // namespace mapdb
