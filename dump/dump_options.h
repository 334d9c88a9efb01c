#pragma once
// The command line of mapdbdump: mapdbdump [options] NAME.

#include <optional>
#include <string>
#include <vector>

#include "dump/dump_writer.h"
#include "mapdb/map_database.h"
#include "services/command_line/command_line.h"

namespace mapdb {

struct DumpOptions {
  std::string name;  // the data base name, an extension .NDX or .LSF taken off
  std::optional<MapVariant> variant;
  DumpFormat format = DumpFormat::Text;
  bool check = false;
  bool help = false;
  bool version = false;
};

// The arguments after the program name. Throws UsageError (a command line that does not fit).
DumpOptions parse_dump_options(const std::vector<std::string>& arguments);

// The data base name without an extension .NDX or .LSF (in any case).
std::string database_stem(const std::string& name);

// The text of --help.
const char* dump_usage() noexcept;

}  // namespace mapdb
