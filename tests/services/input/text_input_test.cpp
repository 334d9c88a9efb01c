/*
 * Writes byte strings to real temporary files, opens them as text input on numbered channels, and
 * checks what item reads, end tests and opens give. The fixture puts a fault-injecting file system
 * between the channels and the disk, so a test can make one call fail and can count calls and open
 * descriptors. Most reading rules sit in one table, where a case is a byte string and a list of
 * steps run in order on one open input. Each step starts where the previous one left off, so
 * moving a step changes what the later ones see.
 */
#include "services/input/text_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "services/errors/runtime_error.h"
#include "services/errors/stop_signals.h"
#include "services/files/channels.h"
#include "tests/support/error_of.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using testing::FaultFileSystem;
using testing::FsCall;
using testing::TempDir;
using namespace std::string_literals;

using testing::error_of;

// A form counts items, not lines: one kPoint read may run over line ends, and two kLine reads may
// take two texts from the same line.
const EntryForm kPoint{ItemKind::Real4, ItemKind::Real4, ItemKind::Real4};
const EntryForm kLine{ItemKind::Text};
const EntryForm kOneReal{ItemKind::Real4};

// One step of a read through a file: a read with its values or its error, or an end test.
struct Step {
  // An AtEnd step uses only end. A Read step uses form and then either values or a nonzero error;
  // error 0 means that the read must succeed.
  enum { Read, AtEnd } what;
  EntryForm form;
  std::vector<ItemValue> values;
  int error = 0;
  std::int16_t end = 0;
};

Step read(const EntryForm& form, std::vector<ItemValue> values) {
  return {Step::Read, form, std::move(values)};
}
// The values stay empty because the runner does not compare them after an error.
Step read_error(const EntryForm& form, int error) {
  return {Step::Read, form, {}, error};
}
Step at_end(std::int16_t end) {
  return {Step::AtEnd, {}, {}, 0, end};
}

struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

std::vector<ItemValue> reals(float a, float b, float c) {
  return {a, b, c};
}
std::vector<ItemValue> text(const char* s) {
  return {std::string(s)};
}

class TextInputTest : public ::testing::Test {
 protected:
  // Each call overwrites points.txt, so a test has one such file at a time. Callers stop using the
  // returned reference once they close its channel.
  TextInput& open(const std::string& bytes, int channel = 1) {
    dir.write("points.txt", bytes);
    open_text_input(channels, files, dir.file("points.txt"), channel);
    return text_input_on(channels, channel);
  }

  // Members are destroyed in reverse order, so channels goes first, while the file system it was
  // used with and the directory holding the files still exist.
  TempDir dir;
  FaultFileSystem files;
  Channels channels;
};

TEST_F(TextInputTest, ItemReadsThroughFixtureFiles) {
  // The s suffix keeps the NUL bytes at which a plain C string would end, and a literal is split
  // after \x1A because a following digit or letter A to F would be taken into the escape. Worked
  // case, "  1  \r\n 2 ,\r\n3\r\n": the first line end closes 1, the comma closes 2, and the line
  // end right after that comma closes an empty item worth 0, so 3 is left for the next read.
  const FileCase cases[] = {
      {"crlf lines",
       "1 2 3\r\n4,5,6\r\n",
       {at_end(0), read(kPoint, reals(1, 2, 3)), at_end(0), read(kPoint, reals(4, 5, 6)),
        at_end(-1), read_error(kPoint, 62), at_end(-1)}},
      {"lf lines",
       "1 2 3\n4,5,6\n",
       {read(kPoint, reals(1, 2, 3)), read(kPoint, reals(4, 5, 6)), at_end(-1)}},
      {"cr lines",
       "1 2 3\r4,5,6\r",
       {read(kPoint, reals(1, 2, 3)), read(kPoint, reals(4, 5, 6)), at_end(-1)}},
      {"one point over lines, blanks before line ends",
       "  1  \r\n 2 ,\r\n3\r\n",
       {read(kPoint, reals(1, 2, 0)), read(kOneReal, {3.0f}), at_end(-1)}},
      {"tab separated",
       "1\t100.5\t200.25\n\t2\t 3 \t4\n",
       {read(kPoint, reals(1, 100.5f, 200.25f)), read(kPoint, reals(2, 3, 4)), at_end(-1)}},
      {"last line without line end",
       "1,2,3\r\n4,5,6",
       {read(kPoint, reals(1, 2, 3)), at_end(0), read(kPoint, reals(4, 5, 6)), at_end(-1)}},
      {"empty last line",
       "1 2 3\r\n\r\n",
       {read(kPoint, reals(1, 2, 3)), at_end(0), read(kOneReal, {0.0f}), at_end(-1),
        read_error(kOneReal, 62)}},
      {"empty last line, whole point",
       "1 2 3\r\n\r\n",
       {read(kPoint, reals(1, 2, 3)), read_error(kPoint, 62)}},
      {"ctrl-z after the last line",
       "1,2,3\r\n\x1A"
       "7,8,9\r\n",
       {read(kPoint, reals(1, 2, 3)), at_end(-1), read_error(kPoint, 62)}},
      {"ctrl-z inside a number",
       "12\x1A"
       "34",
       {read(kOneReal, {12.0f}), at_end(-1)}},
      {"ctrl-z inside a text",
       "AB\x1A"
       "CD",
       {read(kLine, text("AB")), at_end(-1)}},
      {"nul bytes dropped",
       "1\0 2\0\0,3\r\nA\0B\r\n"s,
       {read(kPoint, reals(1, 2, 3)), read(kLine, text("AB")), at_end(-1)}},
      {"digits then letters", "12abc,5 7\r\n", {read(kPoint, reals(12, 5, 7))}},
      {"empty file", "", {at_end(-1), read_error(kLine, 62)}},
      {"blanks only", "   ", {at_end(0), read_error(kLine, 62), at_end(-1)}},
      {"point lines",
       "  12345 N 1 \r\nA,B\r\n\r\nlast",
       {read(kLine, text("12345 N 1")), read(kLine, text("A")), read(kLine, text("B")),
        read(kLine, text("")), read(kLine, text("last")), at_end(-1)}},
      {"lf then cr is two line ends",
       "a\n\rb\r\nc",
       {read(kLine, text("a")), read(kLine, text("")), read(kLine, text("b")),
        read(kLine, text("c")), at_end(-1)}},
      {"text keeps tabs", "\tA\tB  \r\n", {read(kLine, text("A\tB"))}},
      {"a quote after a tab takes the rest of the item",
       "\t\"ab\"cd\r\n",
       {read(kLine, text("ab\"cd")), at_end(-1)}},
      {"quoted text over line ends",
       "\"a, b  \r\nc  \"  ,next\r\n\"open  ",
       {read(kLine, text("a, b  \r\nc  ")), read(kLine, text("next")), read(kLine, text("open  ")),
        at_end(-1)}},
      {"quoted text then a line end",
       "\"x\" \r\ny\r\n",
       {read(kLine, text("x")), read(kLine, text("y")), at_end(-1)}},
      {"mixed form",
       "7,\"a,b\",2.5\r\n",
       {read({ItemKind::Integer16, ItemKind::Text, ItemKind::Real8},
             {std::int16_t{7}, std::string("a,b"), 2.5}),
        at_end(-1)}},
      {"number errors",
       "40000\r\n2.5%\r\n1E39\r\n",
       {read_error({ItemKind::Integer16}, 6), read_error(kOneReal, 13), read_error(kOneReal, 6)}},
  };
  int channel = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextInput& input = open(c.bytes, channel);
    // One vector serves all reads of a case, so the comparison also fails if a read adds to the
    // old values instead of replacing them.
    std::vector<ItemValue> values;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = c.steps[i];
      if (step.what == Step::AtEnd) {
        EXPECT_EQ(input.at_end(), step.end);
        continue;
      }
      // In the number errors case a failing read still uses up its item: 40000 does not fit 16
      // bits and gives 6, and the next read then starts at 2.5% on the following line.
      int error = error_of([&] { input.read_items(step.form, values); });
      EXPECT_EQ(error, step.error);
      if (step.error == 0) {
        EXPECT_EQ(values, step.values);
      }
    }
    channels.close_channels({channel});
    ++channel;
  }
  EXPECT_EQ(files.open_descriptors(), 0);
}

// NUL bytes are dropped, so three blocks of them hold no item and the read keeps asking for more.
// The signal is noted beforehand, and the read itself has to notice it.
TEST_F(TextInputTest, StopSignalEndsAReadOfAFileWithoutEnd) {
  TextInput& input = open(std::string(3 * TextInput::kBlockSize, '\0'));
  note_stop_signal(SIGTERM);
  EXPECT_THROW(input.read_items(kLine), ProgramStop);
  // The pending stop lives outside the fixture and would carry over into later tests. EXPECT_THROW
  // does not return on failure, so this line runs either way.
  clear_pending_stop();
}

TEST_F(TextInputTest, ItemsHaveNoLengthLimitAndBlocksAreLarge) {
  // The extra 17 characters make the item cross several blocks and end away from a block boundary.
  std::string long_line(3 * TextInput::kBlockSize + 17, 'x');
  std::string bytes = long_line + "\r\n";
  // The largest n, 29999, still fits the 16-bit item, and n + 0.5 is exact in a double, so the
  // reads below can be compared with plain equality.
  for (int n = 0; n < 30000; ++n) bytes += std::to_string(n) + " " + std::to_string(n) + ".5\n";
  TextInput& input = open(bytes);

  std::vector<ItemValue> values;
  input.read_items(kLine, values);
  EXPECT_EQ(std::get<std::string>(values[0]), long_line);
  const EntryForm pair{ItemKind::Integer16, ItemKind::Real8};
  for (int n = 0; n < 30000; ++n) {
    input.read_items(pair, values);
    // ASSERT stops at the first wrong pair, since one slip in position would make thousands of
    // later pairs fail too.
    ASSERT_EQ(std::get<std::int16_t>(values[0]), n);
    ASSERT_EQ(std::get<double>(values[1]), n + 0.5);
  }
  EXPECT_EQ(input.at_end(), -1);
  // Never one call per byte: one read per block, and one more that meets the end.
  EXPECT_LE(files.calls(FsCall::Read), static_cast<int>(bytes.size() / TextInput::kBlockSize + 2));
}

TEST_F(TextInputTest, OpenErrors) {
  dir.write("there.txt", "1\r\n");
  const std::string there = dir.file("there.txt");
  open_text_input(channels, files, there, 5);
  // Counted after channel 5 is open, as the baseline that the refused opens below must leave
  // unchanged.
  const int opens = files.calls(FsCall::Open);

  // Refused before the file system is asked.
  EXPECT_EQ(error_of([&] { open_text_input(channels, files, there, 0); }), 52);
  EXPECT_EQ(error_of([&] { open_text_input(channels, files, there, 256); }), 52);
  EXPECT_EQ(error_of([&] { open_text_input(channels, files, "", 1); }), 52);
  // The explicit length keeps the NUL inside the name; without it the name would be just "a".
  EXPECT_EQ(error_of([&] { open_text_input(channels, files, std::string("a\0b", 3), 1); }), 64);
  EXPECT_EQ(error_of([&] { open_text_input(channels, files, there, 5); }), 55);
  EXPECT_EQ(files.calls(FsCall::Open), opens);

  // A missing file, a missing directory on the way and a directory in place of a file give three
  // different errors.
  EXPECT_EQ(error_of([&] { open_text_input(channels, files, dir.file("missing.txt"), 1); }), 53);
  EXPECT_EQ(error_of([&] { open_text_input(channels, files, dir.file("no/such.txt"), 1); }), 76);
  EXPECT_EQ(error_of([&] { open_text_input(channels, files, dir.path(), 1); }), 75);
  // An injected failure is spent by one open, so it is set again for the next error, and the later
  // plain open succeeds.
  files.fail(FsCall::Open, EACCES);
  EXPECT_EQ(error_of([&] { open_text_input(channels, files, there, 1); }), 75);
  files.fail(FsCall::Open, ETXTBSY);
  EXPECT_EQ(error_of([&] { open_text_input(channels, files, there, 1); }), 70);
  EXPECT_FALSE(channels.is_open(1));
  EXPECT_EQ(files.open_descriptors(), 1);  // only channel 5's

  // Channel 1 is still free and opens; a closed channel opens again.
  open_text_input(channels, files, there, 1);
  channels.close_channels({1});
  open_text_input(channels, files, there, 1);
  EXPECT_EQ(files.open_descriptors(), 2);
}

TEST_F(TextInputTest, ReadsOnChannelsWithoutAFile) {
  EXPECT_EQ(error_of([&] { text_input_on(channels, 1); }), 52);
  EXPECT_EQ(error_of([&] { text_input_on(channels, 0); }), 52);
  open("1\r\n", 2);
  channels.close_channels({2});
  EXPECT_EQ(error_of([&] { text_input_on(channels, 2); }), 52);
  EXPECT_EQ(files.open_descriptors(), 0);
}

// The fault is set after the open has succeeded, so it is read_items that has to meet EIO and turn
// it into error 57.
TEST_F(TextInputTest, ReadFailureIsDeviceError) {
  TextInput& input = open("1,2,3\r\n");
  files.fail(FsCall::Read, EIO);
  EXPECT_EQ(error_of([&] { input.read_items(kPoint); }), 57);
}

}  // namespace
}  // namespace mapdb
