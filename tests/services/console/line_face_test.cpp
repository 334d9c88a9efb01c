// The line mode: the stream written for the screen, and replies and keys taken as lines.

#include "services/console/line_face.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "services/console/console.h"
#include "services/console/console_face.h"
#include "services/errors/runtime_error.h"
#include "services/errors/stop_signals.h"
#include "services/input/text_services.h"
#include "tests/support/error_of.h"
#include "tests/support/scripted_face.h"

namespace mapdb {
namespace {

using testing::error_of;
using testing::LineConsole;
using testing::StringTerminalIo;

TEST(LineFace, ClearingAndMovingEndOnlyALineThatHoldsCharacters) {
  LineConsole line("");
  Console& c = line.console;
  c.clear_screen();  // nothing written yet: nothing to end
  c.print_text("HELLO", PrintEnd::Stay);
  c.clear_screen();
  c.clear_screen();
  c.move_cursor(5, 10);
  c.print_text("A", PrintEnd::EndLine);
  c.move_cursor(25, 1);
  c.print_text("B", PrintEnd::Stay);
  c.move_cursor(3, 1);
  c.print_text("", PrintEnd::EndLine);
  c.flush();
  EXPECT_EQ(line.io.output(), "HELLO\nA\nB\n\n");
}

TEST(LineFace, EveryLineEndOfTheScreenIsANewLine) {
  LineConsole line("");
  Console& c = line.console;
  const std::string full(80, 'X');
  c.print_text(full, PrintEnd::EndLine);  // one row, no empty row after it
  c.write_text(full + "YZ");              // the line end made before column 81
  c.line_end();
  c.print_text("AN ERROR ", PrintEnd::NextZone);
  c.print_integer(53, PrintEnd::NextZone);
  c.print_text("LAST", PrintEnd::EndLine);
  c.move_cursor(1, 60);
  c.print_text(std::string(32, 'S'), PrintEnd::Stay);  // does not fit: a line end first
  c.flush();
  EXPECT_EQ(line.io.output(), full + "\n" + full + "\nYZ\n" + "AN ERROR " + blanks(5) + " 53 " +
                                  blanks(10) + "LAST\n" + "\n" + std::string(32, 'S'));
}

TEST(LineFace, BytesGoOutLiterallyAndTheBellWritesNothing) {
  LineConsole line("");
  const std::string bytes("\x07\x08\x09\x1b\x82\xff\x00Z", 8);
  line.console.write_text(bytes);
  line.console.bell();
  line.console.set_colors(30, 4);
  line.console.write_char('!');
  line.console.flush();
  EXPECT_EQ(line.io.output(), bytes + "!");
}

TEST(LineFace, WaitKeyTakesTheFirstCharacterOfALineWithoutEcho) {
  LineConsole line("xyz\n\n\x03\n\r\nlast");
  line.console.print_text("HIT ANY KEY", PrintEnd::Stay);
  const std::vector<std::string> keys = {"x", "\r", "\x03", "\r", "l"};
  for (const std::string& key : keys) EXPECT_EQ(line.console.wait_key(), key);
  EXPECT_EQ(error_of([&] { line.console.wait_key(); }), err::kInputPastEnd);
  // The prompt went out before the first line was read; nothing was echoed.
  EXPECT_EQ(line.io.output(), "HIT ANY KEY");
}

TEST(LineFace, ReadLineSplitsAtNewLinesAndDropsTheCarriageReturnBeforeOne) {
  // Longer than one read block; only what a reply can keep is held of it.
  const std::string long_line(10000, 'L');
  StringTerminalIo io("one\r\n\ta\rb\n\n" + long_line + "\nlast");
  LineFace face(io);
  const std::vector<std::string> lines = {"one", "\ta\rb", "", long_line.substr(0, 256), "last"};
  for (const std::string& expected : lines) EXPECT_EQ(face.read_line(), expected);
  EXPECT_EQ(face.read_line(), std::nullopt);
  EXPECT_EQ(face.read_line(), std::nullopt);

  StringTerminalIo empty("");
  EXPECT_EQ(LineFace(empty).read_line(), std::nullopt);
}

// Standard input interrupted by a signal once before it gives its line.
class InterruptedIo : public StringTerminalIo {
 public:
  using StringTerminalIo::StringTerminalIo;
  std::size_t read_input(char* buffer, std::size_t n, bool& interrupted) override {
    if (!interrupted_once_) {
      interrupted_once_ = true;
      interrupted = true;
      return 0;
    }
    return StringTerminalIo::read_input(buffer, n, interrupted);
  }

 private:
  bool interrupted_once_ = false;
};

TEST(LineFace, InterruptedReadEndsTheRunOnlyForANotedStop) {
  clear_pending_stop();
  InterruptedIo quiet("line\n");
  EXPECT_EQ(LineFace(quiet).read_line(), "line");

  InterruptedIo stopped("line\n");
  LineFace face(stopped);
  note_stop_signal(SIGTERM);
  try {
    face.read_line();
    ADD_FAILURE() << "the stop was not seen";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.signal, SIGTERM);
  }

  // A stop noted as the input ends is a stop, not the end of input.
  StringTerminalIo ended("");
  LineFace ending(ended);
  note_stop_signal(SIGINT);
  EXPECT_THROW(ending.read_line(), ProgramStop);
  clear_pending_stop();
}

TEST(LineFace, RestoreWritesWhatIsPendingAndThereIsNoKeyWait) {
  LineConsole line("unread\n");
  line.console.print_text("REPORT FOLLOWS", PrintEnd::Stay);
  EXPECT_EQ(line.io.output(), "");
  line.face->restore();
  line.face->wait_key_after_restore("\nHit any key to return to system");
  EXPECT_EQ(line.io.output(), "REPORT FOLLOWS");
}

TEST(LineFace, StreamsThatAreNotBothTerminalsGetTheLineFace) {
  StringTerminalIo piped("");
  EXPECT_NE(dynamic_cast<LineFace*>(make_process_face(piped).get()), nullptr);
}

// A terminal without a full screen: the line is read key by key, and only what stays in it is
// echoed, so what the operator sees is the reply.
TEST(LineFace, AtATerminalOnlyWhatStaysInTheReplyIsEchoed) {
  StringTerminalIo io("AB\x1b[DC\x1b[1;5D\n\x1bOPN\n", true);
  LineFace face(io);
  Console console(face);
  EXPECT_EQ(console.prompted_text("NAME: "), "ABC");
  EXPECT_EQ(console.prompted_text("AGAIN? "), "N");
  console.print_text("DONE", PrintEnd::EndLine);
  console.flush();
  EXPECT_EQ(io.output(), "NAME: ABC\nAGAIN? N\nDONE\n");

  // The same bytes from a pipe stay literal and are echoed, as ever.
  LineConsole piped("AB\x1b[DC\n");
  EXPECT_EQ(piped.console.prompted_text("NAME: "), "AB\x1b[DC");
  piped.console.flush();
  EXPECT_EQ(piped.io.output(), "NAME: AB\x1b[DC\n");
}

}  // namespace
}  // namespace mapdb

namespace mapdb {
namespace {

using testing::StringTerminalIo;

// In a UTF-8 locale a reply's characters are the screen's, as the full screen takes them; the
// echo shows the reply as given, and a file name is used as given.
TEST(LineFace, InAUtf8LocaleRepliesHoldTheScreensGlyphs) {
  struct Case {
    std::string given;
    std::string item;  // the text the program gets
    std::string echo;
    std::string file_name;
  };
  const Case cases[] = {
      {"T\xc3\xa9", "T\x82", "T\xc3\xa9", "T\xc3\xa9"},
      // Characters without a glyph are left out, as the full screen refuses them.
      {"T\xe2\x82\xac\xe4\xb8\xad\xc3\xa9", "T\x82", "T\xc3\xa9",
       "T\xe2\x82\xac\xe4\xb8\xad\xc3\xa9"},
      {"\xe2\x82\xac.txt", ".txt", ".txt", "\xe2\x82\xac.txt"},
      {"  \"p\xc3\xa9\xe2\x82\xac\"", "p\x82", "  \"p\xc3\xa9\"", "p\xc3\xa9\xe2\x82\xac"},
      // A byte that starts no character is kept, and so are controls.
      {"A\xe9\x1b"
       "B",
       "A\xe9\x1b"
       "B",
       "A\xe9\x1b"
       "B",
       "A\xe9\x1b"
       "B"},
      {"\xce\xb1\xc2\xb0", "\xe0\xf8", "\xce\xb1\xc2\xb0", "\xce\xb1\xc2\xb0"},
  };
  for (const Case& c : cases) {
    StringTerminalIo io(c.given + "\n", false, true);
    LineFace face(io);
    Console console(face);
    const std::string item = console.prompted_text("T: ");
    EXPECT_EQ(item, c.item) << c.given;
    EXPECT_EQ(console.file_name(item), c.file_name) << c.given;
    console.flush();
    EXPECT_EQ(io.output(), "T: " + c.echo + "\n") << c.given;
  }
}

TEST(LineFace, InAUtf8LocaleAReplyKeeps255CharactersAndTheScreenIsWrittenInUtf8) {
  std::string given;
  for (int i = 0; i < 300; ++i) given += "\xc3\xa9";
  StringTerminalIo io(given + "\nN\n", false, true);
  LineFace face(io);
  Console console(face);
  EXPECT_EQ(console.prompted_text("T: "), std::string(255, '\x82'));
  EXPECT_EQ(console.prompted_text("A: "), "N");  // the rest of the long line is dropped
  console.print_text("NAME \x82\xe0", PrintEnd::EndLine);
  console.flush();
  EXPECT_NE(io.output().find("\nNAME \xc3\xa9\xce\xb1\n"), std::string::npos);
}

}  // namespace
}  // namespace mapdb
