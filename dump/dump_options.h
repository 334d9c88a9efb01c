#pragma once
// The command line of mapdbdump: mapdbdump [options] NAME.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dump/dump_writer.h"
#include "mapdb/map_database.h"

namespace mapdb {

struct DumpOptions {
  std::string name;  // the data base name, an extension .NDX or .LSF taken off
  std::optional<MapVariant> variant;
  DumpFormat format = DumpFormat::Text;
  bool check = false;
  bool help = false;
  bool version = false;
};

// A command line that does not fit; the message says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The arguments after the program name. Throws UsageError.
DumpOptions parse_dump_options(const std::vector<std::string>& arguments);

// The data base name without an extension .NDX or .LSF (in any case).
std::string database_stem(const std::string& name);

// The text of --help.
const char* dump_usage() noexcept;
// The line of --version.
const char* dump_version() noexcept;

}  // namespace mapdb
