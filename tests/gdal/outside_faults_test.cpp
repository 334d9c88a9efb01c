// ogr2ogr writing a data base of 2,000 points while the system fails it from outside: strace
// makes the Nth call of one system call fail (or kills the program there), for every N until
// the run goes through. A failed run exits non-zero and leaves the old data base byte for byte
// (or none); a killed run leaves the old data base, the new one, or files every reader
// refuses, and the next run on the name cleans up after it. Then two writers on one name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "services/files/file_system.h"
#include "tests/gdal/gdal_fixture.h"
#include "tests/support/program_run.h"

namespace mapdb::testing {
namespace {

std::optional<std::string> read_if_there(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The three files a data base written through GDAL has.
struct Files {
  std::optional<std::string> index, coordinates, reference;
  bool operator==(const Files&) const = default;
};

class OutsideFaults : public BuilderDatabases {
 protected:
  void SetUp() override {
    BuilderDatabases::SetUp();
#ifdef MAPDB_TOOL_PRELOAD
    // The tools load a sanitized plugin only with the sanitizer run-times preloaded, and
    // strace would carry them into its own calls: these run in the plain build.
    GTEST_SKIP() << "the system call tests of the tools run in the build without sanitizers";
#endif
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    std::string csv = "WKT,id,code\n";
    for (int i = 0; i < 2000; ++i) {
      csv += "\"POINT (" + std::to_string(-118 + i * 0.001) + " " +
             std::to_string(34 + i * 0.0005) + ")\"," + std::to_string(i + 1) + "," +
             std::to_string(i % 7) + "\n";
    }
    dir.write("src.csv", csv);
    for (const auto& [name, limit] : {std::pair{"SRC.NDX", "2000"}, std::pair{"OLD.NDX", "1500"}}) {
      const ToolRun run = run_tool(dir.path(), {"ogr2ogr", "-f", "MapDB", "-a_srs", "EPSG:4326",
                                                name, "src.csv", "-limit", limit});
      ASSERT_EQ(run.exit_code, 0) << run.output;
    }
    source_ = files_of("SRC");
    old_ = files_of("OLD");
  }

  Files files_of(const std::string& stem) const {
    return {read_if_there(path(stem + ".NDX")), read_if_there(path(stem + ".LSF")),
            read_if_there(path(stem + ".prj"))};
  }

  // DB as the old data base, or no file of that name.
  void set_up_db(bool existing) {
    for (const std::string& name : files()) {
      if (name.rfind("DB.", 0) == 0) std::remove(path(name).c_str());
    }
    if (!existing) return;
    dir.write("DB.NDX", *old_.index);
    dir.write("DB.LSF", *old_.coordinates);
    dir.write("DB.prj", *old_.reference);
  }

  // ogr2ogr -overwrite from SRC to DB under strace with that injection.
  ToolRun copy_under(const std::string& syscall, const std::string& injection, int n) {
    return run_tool(dir.path(),
                    {"strace", "-f", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                     "inject=" + syscall + ":" + injection + ":when=" + std::to_string(n),
                     "ogr2ogr", "-f", "MapDB", "-overwrite", "DB.NDX", "SRC.NDX", "points"});
  }

  std::vector<std::string> left_over_parts() const {
    std::vector<std::string> parts;
    for (const std::string& name : files()) {
      if (name.find(".part") != std::string::npos) parts.push_back(name);
    }
    return parts;
  }

  // Neither GDAL nor mapdbdump --check takes DB for a data base.
  bool every_reader_refuses() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const bool opened = open_vector(path("DB.NDX")) != nullptr;
    CPLPopErrorHandler();
    const ArgumentsRun check = run_with_arguments(dir.path(), "mapdbdump", {"--check", "DB.NDX"});
    return !opened && check.exit_code != 0;
  }

  Files source_, old_;
};

// The calls that write, sync, truncate and rename files, each failed in turn.
TEST_F(OutsideFaults, EveryFailedCallFailsTheRunAndKeepsTheOldPair) {
  const std::pair<const char*, const char*> calls[] = {
      {"write", "EIO"}, {"rename", "EACCES"}, {"fdatasync", "EIO"}, {"ftruncate", "EFBIG"}};
  for (const auto& [call, error] : calls) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(call) + (existing ? " over a data base" : " on a new name"));
      int failed_runs = 0;
      for (int n = 1;; ++n) {
        ASSERT_LT(n, 100) << "the run never went through";
        set_up_db(existing);
        const ToolRun run = copy_under(call, std::string("error=") + error, n);
        if (run.exit_code == 0) {
          EXPECT_EQ(files_of("DB"), source_);
          break;
        }
        ++failed_runs;
        SCOPED_TRACE(n);
        EXPECT_NE(run.output.find("MapDB: DB.NDX: "), std::string::npos) << run.output;
        EXPECT_EQ(files_of("DB"), existing ? old_ : Files{});
        EXPECT_EQ(left_over_parts(), std::vector<std::string>{});
      }
      EXPECT_GT(failed_runs, 0);
    }
  }
}

TEST_F(OutsideFaults, AKillAtAnyCallLeavesOldNewOrRefusedAndTheNextRunCleansUp) {
  for (const char* call : {"write", "rename", "fdatasync", "ftruncate", "unlink"}) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(call) + (existing ? " over a data base" : " on a new name"));
      for (int n = 1;; ++n) {
        ASSERT_LT(n, 100) << "the run never went through";
        SCOPED_TRACE(n);
        set_up_db(existing);
        // The call is not made, and the program dies there.
        const ToolRun run = copy_under(call, "error=EIO:signal=KILL", n);
        if (run.exit_code == 0) break;
        const Files left = files_of("DB");
        const Files index_and_coordinates_of_old{old_.index, old_.coordinates, left.reference};
        const Files index_and_coordinates_of_new{source_.index, source_.coordinates,
                                                 left.reference};
        if (left != index_and_coordinates_of_old && left != index_and_coordinates_of_new) {
          EXPECT_TRUE(every_reader_refuses());
        }
        // mapdbdump --check names what the killed run left.
        const ArgumentsRun check =
            run_with_arguments(dir.path(), "mapdbdump", {"--check", "DB.NDX"});
        for (const std::string& part : left_over_parts()) {
          EXPECT_NE(check.err.find(part + " is left over from a writer that did not finish"),
                    std::string::npos)
              << check.err;
        }
        // The next run takes the name over and leaves nothing of the killed one.
        const ToolRun next = run_tool(
            dir.path(), {"ogr2ogr", "-f", "MapDB", "-overwrite", "DB.NDX", "SRC.NDX", "points"});
        EXPECT_EQ(next.exit_code, 0) << next.output;
        EXPECT_EQ(files_of("DB"), source_);
        EXPECT_EQ(left_over_parts(), std::vector<std::string>{});
      }
    }
  }
}

// Two writers on one name: the second is refused while the first holds it, with no file of its
// own left behind, and the first one's data base stands.
TEST_F(OutsideFaults, OneWriterPerNameFreshOrExisting) {
  make_planar();
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing" : "fresh");
    set_up_db(existing);
    // ogr2ogr holds the name, stopped at its first rename; the other writers come then.
    const std::string command =
        "cd '" + dir.path() +
        "' && exec strace -f -o /dev/null -e trace=rename -e inject=rename:delay_enter=3000000 "
        "ogr2ogr -f MapDB -overwrite DB.NDX SRC.NDX points > first.txt 2>&1";
    FILE* first = popen(command.c_str(), "r");
    ASSERT_NE(first, nullptr);
    // Wait until it has made its partial files.
    for (int i = 0; i < 200 && !read_if_there(path("DB.LSF.part0")); ++i) usleep(20000);
    usleep(300000);
    ToolRun second = run_tool(
        dir.path(), {"ogr2ogr", "-f", "MapDB", "-overwrite", "DB.NDX", "XY.NDX", "points"});
    EXPECT_NE(second.exit_code, 0) << second.output;
    EXPECT_NE(second.output.find("another writer is writing this data base"), std::string::npos)
        << second.output;
    const ProgramResult builder =
        run_in(dir.path(), "xymapdb", "DB\nY\nPLAN\n1\n100,50\nxy.txt\n3\nN\n");
    EXPECT_EQ(builder.exit_code, 70) << builder.output;
    pclose(first);
    EXPECT_EQ(files_of("DB"), source_) << dir.read("first.txt");
    EXPECT_EQ(left_over_parts(), std::vector<std::string>{});
  }
  // A builder first: ogr2ogr is refused on the name it holds.
  FileSystem& system = posix_file_system();
  const int held = system.open(path("DB.NDX"), OpenMode::ReadOnly);
  system.lock(held);
  for (const bool overwrite : {false, true}) {
    std::vector<std::string> arguments = {"ogr2ogr", "-f", "MapDB", "DB.NDX", "XY.NDX"};
    if (overwrite) arguments.insert(arguments.begin() + 3, "-overwrite");
    const ToolRun run = run_tool(dir.path(), arguments);
    EXPECT_NE(run.exit_code, 0) << run.output;
  }
  system.close(held);
  EXPECT_EQ(files_of("DB"), source_);
}

}  // namespace
}  // namespace mapdb::testing
