// Planar point lines as spreadsheets and instruments export them: what is written for each,
// what is left and why; decimal commas read only where every number of the line agrees.

#include "points/loose_planar_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mapdb {
namespace {

TEST(LoosePlanarLine, ReadsOneWayOnly) {
  struct Case {
    const char* typed;
    bool drop;
    const char* fixed;  // empty: left
    const char* words;  // of the reason when left, of the slip or note when read
  };
  for (const Case& c : std::vector<Case>{
           {"1 5123.25\t5234.5", false, "1,5123.25,5234.5", ""},
           {"1;1000,25;2000,5", false, "1,1000.25,2000.5", "separated by semicolons"},
           {"1;1000;2000,5", false, "1,1000,2000.5", "separated by semicolons"},
           {"1;1000.25;2000.5", false, "1,1000.25,2000.5", "separated by semicolons"},
           {"1;1000,25;2000.5", false, "", "decimal commas and decimal points both"},
           {"\"1\",\"1000.25\",\"2000.5\"", false, "1,1000.25,2000.5", "double quotes"},
           {"1 12,5 7,25", false, "", "\"12,5\" looks like a decimal comma"},
           {"1,12,5,3", false, "", "or does a decimal comma split a number in two?"},
           {"1,12,5,3", true, "", "or does a decimal comma split a number in two?"},
           {"1,100.5,200.5,312.5", false, "", "a trailing column"},
           {"1,100.5,200.5,312.5", true, "1,100.5,200.5", "the columns after Y dropped"},
           {"1 100.5 200.5 TREE", true, "1,100.5,200.5", "the columns after Y dropped"},
           {"1,2,3,4,5,6", true, "", "holds 6 numbers"},
           {"ID,X,Y", false, "", "a heading line (no numbers)"},
           {"1,abc,3", false, "", "\"abc\", which is no number"},
       }) {
    SCOPED_TRACE(c.typed);
    const LoosePlanarReading reading = read_loose_planar_line(c.typed, c.drop);
    EXPECT_EQ(reading.read, std::string(c.fixed) != "") << reading.reason;
    if (reading.read) {
      EXPECT_EQ(reading.fixed, c.fixed);
      EXPECT_NE((reading.slip + reading.note).find(c.words), std::string::npos)
          << reading.slip << reading.note;
    } else {
      EXPECT_NE(reading.reason.find(c.words), std::string::npos) << reading.reason;
    }
  }
}

}  // namespace
}  // namespace mapdb
