// The place an untrapped-error report names is the statement of the builder that failed: every
// prompt, wait, open, read and write of a dialogue its own place, and one place for every
// error of one statement.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

// The report's place, "line N of module M at address XXXX:YYYY"; empty when there is no report.
std::string report_place(const ProgramResult& result) {
  const std::size_t at = result.output.find(" in line ");
  if (at == std::string::npos) return {};
  return result.output.substr(at, result.output.find('\n', at) - at);
}

struct Statement {
  const char* what;
  std::string input;  // the dialogue up to the statement, where the input ends or fails
};

struct Builder {
  const char* program;
  std::string points;     // a point file of one good point
  std::string to_points;  // the dialogue up to the point file's name
  std::vector<Statement> prompts;
};

const Builder kBuilders[] = {
    {"geomapdb",
     "0000134 52 30.000N118 07 30.000W\r\n",
     "DB\nT\n1\n34,52,30,N,118,7,30,W\n",
     {{"name", ""},
      {"title", "DB\n"},
      {"map type", "DB\nT\n"},
      {"key wait", "DB\nT\n0\n"},
      {"corner", "DB\nT\n1\n"},
      {"file name", "DB\nT\n1\n34,52,30,N,118,7,30,W\n"},
      {"code", "DB\nT\n1\n34,52,30,N,118,7,30,W\npoints.txt\n"},
      {"another file", "DB\nT\n1\n34,52,30,N,118,7,30,W\npoints.txt\n1\n"}}},
    {"xymapdb",
     "7,1.5,-2.25\r\n",
     "DB\nT\n1\n100,50\n",
     {{"name", ""},
      {"title", "DB\n"},
      {"option", "DB\nT\n"},
      {"key wait", "DB\nT\n4\n"},
      {"corner", "DB\nT\n1\n"},
      {"file name", "DB\nT\n1\n100,50\n"},
      {"code", "DB\nT\n1\n100,50\npoints.txt\n"},
      {"another file", "DB\nT\n1\n100,50\npoints.txt\n1\n"}}},
};

class ReportPlace : public ::testing::TestWithParam<int> {
 protected:
  std::string place_of(const std::string& input, int expected_error) {
    TempDir dir;
    dir.write("points.txt", builder().points);
    const ProgramResult result = run_in(dir.path(), builder().program, input);
    EXPECT_EQ(result.exit_code, expected_error) << input << result.output;
    return report_place(result);
  }
  const Builder& builder() const { return kBuilders[GetParam()]; }
};

TEST_P(ReportPlace, EveryPromptAndWaitHasAPlaceOfItsOwn) {
  std::set<std::string> places;
  for (const Statement& prompt : builder().prompts) {
    const std::string place = place_of(prompt.input, 62);
    ASSERT_FALSE(place.empty()) << prompt.what;
    EXPECT_TRUE(places.insert(place).second) << prompt.what << " shares " << place;
  }
}

TEST_P(ReportPlace, EveryErrorOfTheOpenIsReportedAtTheOpen) {
  const std::string to_points = builder().to_points;
  const std::string missing = place_of(to_points + "missing.txt\n", 53);
  EXPECT_FALSE(missing.empty());
  EXPECT_EQ(place_of(to_points + std::string("a\0b", 3) + "\n", 64), missing);
  EXPECT_EQ(place_of(to_points + "nowhere/points.txt\n", 76), missing);
  // The name prompt just before is another statement.
  EXPECT_NE(place_of(to_points, 62), missing);
}

TEST(ReportPlace, TheReadAndTheWriteOfAPointAreStatementsOfTheirOwn) {
  const auto run_xymapdb = [](const std::string& points, const std::string& answers) {
    TempDir dir;
    dir.write("points.txt", points);
    return run_in(dir.path(), "xymapdb", "DB\nT\n1\n100,50\n" + answers);
  };
  // A point whose Y is missing: the read fails; an identifier the index cannot hold.
  const ProgramResult read = run_xymapdb("7,1.5\r\n", "points.txt\n1\n");
  const ProgramResult write = run_xymapdb("2E38,1,2\r\n", "points.txt\n1\n");
  const ProgramResult prompt = run_xymapdb("", "");
  EXPECT_EQ(read.exit_code, 62) << read.output;
  EXPECT_EQ(write.exit_code, 6) << write.output;
  EXPECT_NE(report_place(read), report_place(write));
  EXPECT_NE(report_place(read), report_place(prompt));
  EXPECT_NE(report_place(write), report_place(prompt));
}

INSTANTIATE_TEST_SUITE_P(Builders, ReportPlace, ::testing::Values(0, 1), [](const auto& info) {
  return std::string(kBuilders[info.param].program);
});

}  // namespace
}  // namespace mapdb
