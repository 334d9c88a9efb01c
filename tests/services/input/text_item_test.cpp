/*
 * Checks text_item on strings in memory, comparing both the text it returns and the number of
 * characters it reports as consumed.
 */
#include "services/input/text_item.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace mapdb {
namespace {

struct TextCase {
  const char* text;
  const char* value;
  std::size_t consumed;
};

TEST(TextItem, DropsLeadingGapsAndStopsAtACommaOrTheClosingQuote) {
  const TextCase cases[] = {
      {"", "", 0},
      {"  Y  ", "Y", 5},
      {"Y,N", "Y", 1},
      {"\"Y,N\"", "Y,N", 5},
      {" \t\n\"a b \" ,x", "a b ", 9},
      {"\"open to the end ", "open to the end ", 17},
      {"\t a\t  ", "a\t", 6},
      {"abc\"d\"", "abc\"d\"", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects 99, so a count left unset fails. Trailing blanks count as consumed, a
    // stopping comma does not.
    std::size_t consumed = 99;
    EXPECT_EQ(text_item(c.text, &consumed), c.value);
    EXPECT_EQ(consumed, c.consumed);
  }
}

}  // namespace
}  // namespace mapdb
