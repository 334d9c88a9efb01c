/*
 * Tries the names a stopped writer can have left, four base files by ten numbers by two endings,
 * and writes a line to `err` for each one that opens.
 */
#include "dump/left_over_parts.h"

#include <string>

#include "mapdb/database_name.h"
#include "services/files/file_system.h"

namespace mapdb {
namespace {

// A writer takes the lowest free number; more than a few are never in use at once.
constexpr int kPartNumbers = 10;

// A name counts as existing only if it opens for reading; an OsError, whatever its cause, counts
// as absent.
bool exists(FileSystem& file_system, const std::string& name) {
  try {
    close_quietly(file_system, file_system.open(name, OpenMode::ReadOnly));
    return true;
  } catch (const OsError&) {
    return false;
  }
}

}  // namespace

void report_left_over_parts(FileSystem& file_system, const DatabaseName& files, std::ostream& err) {
  const std::string bases[] = {files.index_file, files.coordinate_file, files.name + ".prj",
                               files.name + ".PRJ"};
  for (const std::string& base : bases) {
    for (int k = 0; k < kPartNumbers; ++k) {
      for (const char* ending : {"", ".old"}) {
        // For base A.NDX and k = 0: A.NDX.part0, then A.NDX.part0.old.
        const std::string name = base + ".part" + std::to_string(k) + ending;
        if (exists(file_system, name)) {
          err << "mapdbdump: " << name
              << " is left over from a writer that did not finish; the next writer of "
              << files.name << " removes it\n";
        }
      }
    }
  }
}

}  // namespace mapdb
