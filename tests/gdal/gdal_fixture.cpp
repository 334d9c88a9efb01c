/*
 * Gives the driver tests their data, their GDAL and a record of what GDAL says. Each test's SetUp
 * registers GDAL with the plugin; the make methods then run the builder programs in the test's own
 * folder, and tests open the results in this process or pass them to a command-line tool. Messages
 * reach the tests through a stack of collectors shared by the error handler and the GdalErrors
 * objects, of which the newest receives them. The plugin folder is put in the environment before
 * GDAL registers its drivers, and the tools inherit it.
 */
#include "tests/gdal/gdal_fixture.h"

#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "cpl_error.h"
#include "tests/support/program_run.h"

namespace mapdb::testing {
namespace {

// Not owned: each GdalErrors puts itself here for its lifetime.
std::vector<GdalErrors*> g_collectors;

// Whatever is not a plain warning is filed as a failure.
void CPL_STDCALL collect(CPLErr kind, CPLErrorNum, const char* message) {
  if (g_collectors.empty()) return;
  GdalErrors* errors = g_collectors.back();
  (kind == CE_Warning ? errors->warnings : errors->failures).push_back(message);
}

// A word for a shell command line, quoted.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

void register_gdal() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The plugin of this build, for GDAL here and for the tools the tests run.
    setenv("GDAL_DRIVER_PATH", MAPDB_GDAL_PLUGIN_DIR, 1);
    GDALAllRegister();
    ASSERT_NE(GDALGetDriverByName("MapDB"), nullptr) << "the plugin is not on GDAL_DRIVER_PATH";
  });
}

std::vector<const char*> option_list(const std::vector<std::string>& options) {
  std::vector<const char*> list;
  for (const std::string& option : options) list.push_back(option.c_str());
  // With no options the list is just this null, so data() still points at a valid, empty list.
  list.push_back(nullptr);
  return list;
}

// An empty pointer means that no driver opened the file.
DatasetPtr open_vector(const std::string& name, const std::vector<std::string>& options,
                       bool update) {
  const std::vector<const char*> list = option_list(options);
  const unsigned flags = GDAL_OF_VECTOR | (update ? GDAL_OF_UPDATE : 0);
  return DatasetPtr(GDALDataset::Open(name.c_str(), flags, nullptr, list.data()));
}

GdalErrors::GdalErrors() {
  // Entered before the handler is installed and removed after it is gone, so the handler has a
  // collector whenever it runs. Objects must end in the reverse order of their making.
  g_collectors.push_back(this);
  CPLPushErrorHandler(collect);
}

GdalErrors::~GdalErrors() {
  CPLPopErrorHandler();
  g_collectors.pop_back();
}

ToolRun run_tool(const std::string& directory, const std::vector<std::string>& arguments,
                 const std::string& preload, const std::vector<std::string>& environment) {
  // env sets the variables for the tool alone, so a preloaded library does not enter the shell.
  // The settings have to precede the arguments: env takes the first word without an equals sign as
  // the program.
  std::string command = "cd " + quoted(directory) + " && env";
#ifdef MAPDB_TOOL_PRELOAD
  const std::string libraries =
      std::string(MAPDB_TOOL_PRELOAD) + (preload.empty() ? "" : ":" + preload);
  // A leak report would change the tool's exit code, which the tests check.
  command += " ASAN_OPTIONS=detect_leaks=0";
#else
  const std::string& libraries = preload;
#endif
  if (!libraries.empty()) command += " LD_PRELOAD=" + quoted(libraries);
  for (const std::string& setting : environment) command += " " + quoted(setting);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  command += " 2>&1";
  ToolRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  // Read to the end before pclose, or a tool with much output would be cut off while writing.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    run.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void BuilderDatabases::SetUp() {
  register_gdal();
}

void BuilderDatabases::make_geographic() {
  // The first point, 34 52 30 N and 118 07 30 W, is 34.875 and -118.125 in degrees, the same
  // corner that is answered to the builder below.
  dir.write("geo.txt",
            "0000134 52 30.000N118 07 30.000W\r\n"
            "0000234 51 01.500N118 00 00.000W\r\n"
            "0000334 45 00.000N118 06 15.250W\r\n");
  const ProgramResult result =
      run_in(dir.path(), "geomapdb", "GEO\nTEST MAP\n1\n34,52,30,N,118,7,30,W\ngeo.txt\n7\nN\n");
  ASSERT_EQ(result.exit_code, 0) << result.output;
}

void BuilderDatabases::make_planar() {
  dir.write("xy.txt", "7,1.5,-2.25\r\n8,100.5,200.25\r\n9,500000.1,4649776.2\r\n");
  const ProgramResult result = run_in(dir.path(), "xymapdb", "XY\nPLAN\n1\n100,50\nxy.txt\n3\nN\n");
  ASSERT_EQ(result.exit_code, 0) << result.output;
}

std::vector<std::string> BuilderDatabases::files() const {
  std::vector<std::string> names;
  if (DIR* folder = opendir(dir.path().c_str())) {
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
  }
  // readdir gives no fixed order, and tests compare the list as a whole.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mapdb::testing
