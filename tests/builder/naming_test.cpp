/*
 * Drives enter_database_name and check_database_exists against a scripted keyboard, an in-memory
 * screen and real files in a temporary directory. Replies are queued before the call under test,
 * which then reads them as it prompts; afterwards the screen rows, the returned names and the
 * state of the channels are compared. The probe tests also look for side effects: open
 * descriptors, an armed error trap or channels that were closed by mistake.
 */
#include "builder/naming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "services/input/text_input.h"
#include "services/services.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/scripted_face.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using testing::FaultFileSystem;
using testing::FsCall;
using testing::KeyConsole;
using testing::StringTerminalIo;
using testing::TempDir;

// The members are built in this order, and services refers to the console, files and io above it,
// so they have to stay declared before it.
struct Naming : ::testing::Test {
  KeyConsole keys;
  FaultFileSystem files;
  StringTerminalIo io;
  Services services{keys.console, files, io, "GEOMAPDB"};
  TempDir dir;

  std::string row(int r) const { return keys.console.screen().row_text(r); }
  std::string base(const std::string& name) const { return dir.path() + "/" + name; }
};

TEST_F(Naming, NameWithABlankIsRefusedAndAskedAgainWithoutClearing) {
  // Two replies are queued because the first is refused. The second starts with a blank and is
  // still accepted without it, so only a blank inside the name counts.
  keys.face.type("MY MAP");
  keys.face.type(" " + base("MYMAP"));
  DatabaseName names;
  enter_database_name(services, names);
  EXPECT_EQ(names.name, base("MYMAP"));
  EXPECT_EQ(names.index_file, base("MYMAP.NDX"));
  EXPECT_EQ(names.coordinate_file, base("MYMAP.LSF"));
  EXPECT_EQ(row(1).substr(0, 32), "ENTER MAP DATA BASE NAME: MY MAP");
  EXPECT_EQ(row(2).substr(0, 47), "ENTRY CONTAINS A BLANK. AN INVALID DOS FILENAME");
  EXPECT_EQ(row(3).substr(0, 34), "WOULD BE CREATED - PLEASE RE-ENTER");
  EXPECT_EQ(row(4).substr(0, 26), "ENTER MAP DATA BASE NAME: ");
}

TEST_F(Naming, EmptyNameKeepsTheFileNames) {
  keys.face.type("");
  DatabaseName names{"OLD", "OLD.NDX", "OLD.LSF"};
  enter_database_name(services, names);
  // An empty reply does reach name, while both file names keep their old values; a caller has to
  // look at name to notice it.
  EXPECT_EQ(names.name, "");
  EXPECT_EQ(names.index_file, "OLD.NDX");
  EXPECT_EQ(names.coordinate_file, "OLD.LSF");
  EXPECT_EQ(files.calls(FsCall::Open), 0);
}

TEST_F(Naming, NoFileOfTheNameIsANewDataBaseWithoutAQuestion) {
  DatabaseName names{base("MAP"), base("MAP.NDX"), base("MAP.LSF")};
  EXPECT_TRUE(check_database_exists(services, names));
  // A fully blank first row shows that nothing was asked, and the checks below that the probe gave
  // back its channel and its error trap.
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_FALSE(services.channels.is_open(2));
  EXPECT_FALSE(services.trap.armed());
}

// A coordinate file without its index file would be written over as well: the question is
// the same, also when the name is a link to a file elsewhere.
TEST_F(Naming, ACoordinateFileAloneAsksAsAnIndexFileDoes) {
  dir.write("ELSEWHERE", "old");
  const std::pair<const char*, bool> replies[] = {{"N", false}, {"y", true}};
  for (const bool link : {false, true}) {
    for (const auto& [reply, accepted] : replies) {
      SCOPED_TRACE(std::string(link ? "link, " : "file, ") + reply);
      // Clears what the round before left, since a link cannot be created over an existing name.
      // It removes the link itself, not its target; in the first round there is nothing to remove.
      std::filesystem::remove(base("MAP.LSF"));
      if (link) {
#ifdef _WIN32
        continue;  // Windows makes symbolic links only with a privilege
#endif
        std::filesystem::create_symlink(base("ELSEWHERE"), base("MAP.LSF"));
      } else {
        dir.write("MAP.LSF", "old");
      }
      keys.console.clear_screen();
      keys.face.type(reply);
      DatabaseName names{base("MAP"), base("MAP.NDX"), base("MAP.LSF")};
      EXPECT_EQ(check_database_exists(services, names), accepted);
      // The fixed words take 24 and 15 columns, so a directory and name of up to 41 characters fit
      // on the 80-column row.
      EXPECT_EQ(row(1).substr(0, 24 + base("MAP").size() + 15),
                "A FILE WITH THE NAME OF " + base("MAP") + " ALREADY EXISTS");
      EXPECT_EQ(row(2).substr(0, 30), "DO YOU WANT TO CONTINUE(Y/N)? ");
      EXPECT_EQ(files.open_descriptors(), 0);
      // The old content survives a "y" as well: the check only asks, it does not empty the file,
      // not even through a link.
      EXPECT_EQ(dir.read("ELSEWHERE"), "old");
    }
  }
}

TEST_F(Naming, ExistingIndexFileAsksAndOnlyYAccepts) {
  // An empty index file is enough to bring the question; its content plays no part.
  dir.write("mymap.NDX", "");
  const std::pair<const char*, bool> replies[] = {{"y", true},    {"Y", true},  {"N", false},
                                                  {"YES", false}, {"Q", false}, {"", false}};
  for (const auto& [reply, accepted] : replies) {
    keys.console.clear_screen();
    keys.face.type(reply);
    DatabaseName names{base("mymap"), base("mymap.NDX"), base("mymap.LSF")};
    EXPECT_EQ(check_database_exists(services, names), accepted) << reply;
    EXPECT_EQ(row(1).substr(0, 24 + base("mymap").size() + 15),
              "A FILE WITH THE NAME OF " + base("mymap") + " ALREADY EXISTS");
    EXPECT_EQ(row(2).substr(0, 30), "DO YOU WANT TO CONTINUE(Y/N)? ");
    EXPECT_FALSE(services.channels.is_open(2)) << "the probe leaves no file open";
    EXPECT_EQ(files.open_descriptors(), 0);
  }
}

TEST_F(Naming, ProbeErrorShowsTheNumberInItsPrintZonesAndWaitsForAKey) {
  keys.face.type("x", false);  // the key that answers "HIT ANY KEY TO RETRY"
  // The directory "no" does not exist. That gives error 76, unlike a file merely missing from an
  // existing directory, which counts as a new data base.
  DatabaseName names{base("no/such"), base("no/such.NDX"), base("no/such.LSF")};
  EXPECT_FALSE(check_database_exists(services, names));
  // "AN ERROR " in columns 1-9, the number (sign blank, digits, blank) from column 15, the
  // text from column 29.
  const std::string report = "AN ERROR " + std::string(5, ' ') + " 76 " + std::string(10, ' ') +
                             " HAS OCCURRED(SEE QUELMA MANUAL)";
  EXPECT_EQ(row(1), report + std::string(80 - report.size(), ' '));
  EXPECT_EQ(row(2).substr(0, 21), "HIT ANY KEY TO RETRY ");
  EXPECT_EQ(keys.face.keys_left(), 0u);
  EXPECT_EQ(row(3), std::string(80, ' ')) << "the key is not echoed";
  EXPECT_FALSE(services.trap.armed());
}

TEST_F(Naming, ProbeOfTheOpenDataBaseLeavesItsChannelsAlone) {
  dir.write("OPEN.NDX", "index");
  // The same index file is held on channels 2 and 3 while the probe runs, so the probe needs a
  // channel of its own and may close only that one.
  open_text_input(services.channels, files, dir.file("OPEN.NDX"), 2);
  open_text_input(services.channels, files, dir.file("OPEN.NDX"), 3);
  keys.face.type("N");
  DatabaseName names{base("OPEN"), base("OPEN.NDX"), base("OPEN.LSF")};
  EXPECT_FALSE(check_database_exists(services, names));
  EXPECT_NE(row(1).find("ALREADY EXISTS"), std::string::npos) << "no error 55 on a later pass";
  EXPECT_TRUE(services.channels.is_open(2));
  EXPECT_TRUE(services.channels.is_open(3));
  EXPECT_FALSE(services.channels.is_open(4));
}

}  // namespace
}  // namespace mapdb
