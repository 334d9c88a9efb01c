/*
 * Runs statements under an error trap, then checks the message table and the rules for opening and
 * closing channels. A handler is armed first; an ordinary error raised inside guard reaches it,
 * and the handler decides what follows: continue_after drops the rest of the statement and goes
 * on, while disarm lets the error out to the caller. error_of runs a piece of code and gives the
 * number of the error that left it, or 0 if none did. The channel tests count closings through an
 * integer that the test and its channels share.
 */
#include "services/errors/error_trap.h"

#include <gtest/gtest.h>

#include <memory>

#include "services/errors/runtime_error.h"
#include "services/files/channels.h"
#include "tests/support/error_of.h"

namespace mapdb {
namespace {

using testing::error_of;

TEST(ErrorTrap, HandlerSeesTheNumberAndTheProgramContinuesAfterTheStatement) {
  ErrorTrap trap;
  int seen = -1;
  // Set after the raise, so it stays false only if guard abandons the statement instead of
  // resuming inside it.
  bool rest_of_statement_ran = false;
  trap.arm([&](ErrorTrap& t) {
    seen = t.error_number();
    t.continue_after();
  });
  trap.guard([&] {
    raise_runtime_error(53);
    rest_of_statement_ran = true;
  });
  EXPECT_EQ(seen, 53);
  EXPECT_FALSE(rest_of_statement_ran);
  // The number is readable while the handler runs and goes back to 0 once the program continues.
  EXPECT_EQ(trap.error_number(), 0);
  EXPECT_FALSE(trap.handling());
  EXPECT_TRUE(trap.armed());  // stays armed until disarmed
}

TEST(ErrorTrap, UntrappedWhenNothingIsArmed) {
  ErrorTrap trap;
  EXPECT_EQ(error_of([&] { trap.guard([] { raise_runtime_error(61); }); }), 61);
}

TEST(ErrorTrap, AnErrorInsideTheHandlerIsNotTrapped) {
  ErrorTrap trap;
  // The new error 5 replaces the 53 being handled and leaves guard, so the handler is not entered
  // a second time for its own error.
  trap.arm([](ErrorTrap&) { raise_runtime_error(5); });
  EXPECT_EQ(error_of([&] { trap.guard([] { raise_runtime_error(53); }); }), 5);
}

TEST(ErrorTrap, DisarmWhileHandlingMakesTheErrorUntrapped) {
  ErrorTrap trap;
  // Without continue_after the original error stays in force: 76 comes out of guard, and the
  // handling state still ends.
  trap.arm([](ErrorTrap& t) { t.disarm(); });
  EXPECT_EQ(error_of([&] { trap.guard([] { raise_runtime_error(76); }); }), 76);
  EXPECT_FALSE(trap.armed());
  EXPECT_FALSE(trap.handling());
}

TEST(ErrorTrap, FatalConditionsAreNeverTrapped) {
  ErrorTrap trap;
  bool handled = false;
  // This handler would swallow whatever reached it, so the exception leaving guard shows that the
  // Fatal kind went past it.
  trap.arm([&](ErrorTrap& t) {
    handled = true;
    t.continue_after();
  });
  auto fatal = [] {
    throw RuntimeError(255, SourcePlace::current(), ErrorKind::Fatal, "String space corrupt");
  };
  EXPECT_THROW(trap.guard(fatal), RuntimeError);
  EXPECT_FALSE(handled);
}

TEST(RuntimeErrorReport, PlaceIsTheRaisingLine) {
  try {
    // The raise must stay exactly three lines above the __LINE__ check, whose 3 is that distance;
    // a line added between them breaks the test.
    raise_runtime_error(63);
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.text(), "Bad record number");
    EXPECT_EQ(e.report_line(), static_cast<std::uint32_t>(__LINE__ - 3));
    const std::string address = e.report_address();
    ASSERT_EQ(address.size(), 9u);
    EXPECT_EQ(address[4], ':');
    // Index 4 is left out because it holds the colon between the two groups of four uppercase hex
    // digits.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) {
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(address[i])) ||
                  (address[i] >= 'A' && address[i] <= 'F'))
          << address;
    }
  }
}

TEST(RuntimeErrorMessages, EachNumberHasItsMessageText) {
  const std::pair<int, const char*> cases[] = {
      {5, "Illegal function call"},   {6, "Overflow"},
      {7, "Out of memory"},           {13, "Type mismatch"},
      {27, "Out of paper"},           {52, "Bad file name or number"},
      {53, "File not found"},         {55, "File already open"},
      {57, "Device I/O error"},       {61, "Disk full"},
      {62, "Input past end of file"}, {63, "Bad record number"},
      {64, "Bad file name"},          {67, "Too many files"},
      {70, "Permission denied"},      {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(error_message(number), text) << number;
}

// A channel that counts how often it was closed.
class CountingChannel : public Channel {
 public:
  explicit CountingChannel(int* closes) : closes_(closes) {}
  void close() override { ++*closes_; }
  // Counts into the same integer as close, so a channel closed by both routes shows as 2.
  void close_quietly() noexcept override { ++*closes_; }

 private:
  int* closes_;
};

TEST(Channels, ClosingListedChannelsSkipsThoseNotOpen) {
  Channels channels;
  int closes = 0;
  channels.attach(2, std::make_unique<CountingChannel>(&closes));
  channels.close_channels({2, 3});
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(channels.is_open(2));
  channels.close_channels({2});  // closing again raises nothing
  EXPECT_EQ(closes, 1);
}

TEST(Channels, EmptyListClosesEveryChannel) {
  Channels channels;
  int closes = 0;
  for (int channel : {1, 2, 255})
    channels.attach(channel, std::make_unique<CountingChannel>(&closes));
  channels.close_channels();
  EXPECT_EQ(closes, 3);
  // Channel 1 was attached above, so getting 1 here shows that its slot was given back.
  EXPECT_EQ(channels.free_channel(), 1);
}

TEST(Channels, OpenChecksComeInTheirOrder) {
  Channels channels;
  int closes = 0;
  channels.attach(1, std::make_unique<CountingChannel>(&closes));
  auto number_of = [&](int channel, const std::string& name) {
    return error_of([&] { channels.check_open(channel, name); });
  };
  // Each call breaks one rule fewer than the order needs: the channel range (1 to 255) and an
  // empty name give 52 before a name with a null byte gives 64, and that comes before 55 for a
  // channel already open.
  EXPECT_EQ(number_of(0, ""), 52);
  EXPECT_EQ(number_of(256, "a"), 52);
  EXPECT_EQ(number_of(1, ""), 52);
  EXPECT_EQ(number_of(1, std::string("a\0b", 3)), 64);
  EXPECT_EQ(number_of(1, "a"), 55);
  EXPECT_EQ(number_of(2, "a"), 0);
  // Passing the check opens nothing: channel 2 still has no channel to get.
  EXPECT_THROW(channels.get(2), RuntimeError);
}

}  // namespace
}  // namespace mapdb
