/*
 * Checks the small text functions on plain values: searching, upper-casing and making blanks, with
 * the error raised for arguments out of range.
 */
#include "services/input/text_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/errors/runtime_error.h"
#include "tests/support/error_of.h"

namespace mapdb {
namespace {

using testing::error_of;

// Positions count from 1, and 0 means no match. From start 3 in "ABCABC" the "BC" at 2 is already
// passed, so the answer is 5. An empty pattern matches at start itself, unless start is past the
// end, as 4 is in "ABC".
TEST(TextServices, FindTextGivesTheFirstMatchFromStart) {
  struct Case {
    int start;
    const char* text;
    const char* pattern;
    int position;
  };
  const std::vector<Case> cases = {
      {1, "", " ", 0},        {1, "MAP DB", " ", 4}, {5, "MAP DB", " ", 0}, {1, "ABCABC", "BC", 2},
      {3, "ABCABC", "BC", 5}, {1, "ABC", "ABCD", 0}, {1, "", "", 0},        {1, "ABC", "", 1},
      {3, "ABC", "", 3},      {4, "ABC", "", 0},     {9, "ABC", "A", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_text(c.start, c.text, c.pattern), c.position)
        << c.start << " '" << c.text << "' '" << c.pattern << "'";
  }
}

TEST(TextServices, UpperTextChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(upper_text("yes, no 123 -+.!"), "YES, NO 123 -+.!");
  // The characters @ [ ` { stand just outside the two letter ranges, so a bound wrong by one shows
  // here.
  EXPECT_EQ(upper_text("az AZ @[`{"), "AZ AZ @[`{");
  EXPECT_EQ(upper_text("\x81\xE9n"), "\x81\xE9N");  // bytes above 127 stay
  EXPECT_EQ(upper_text(""), "");
}

TEST(TextServices, BlanksGivesThatManyBlanks) {
  EXPECT_EQ(blanks(0), "");
  EXPECT_EQ(blanks(10), "          ");
}

TEST(TextServices, NegativeCountOrStartBelowOneRaisesIllegalFunctionCall) {
  EXPECT_EQ(error_of([] { blanks(-1); }), err::kIllegalFunctionCall);
  EXPECT_EQ(error_of([] { find_text(0, "ABC", "A"); }), err::kIllegalFunctionCall);
}

}  // namespace
}  // namespace mapdb
