#pragma once
// The whole of mapdbpoints behind its entry: the command line, the check, the report.

#include <iosfwd>
#include <string>
#include <vector>

namespace mapdb {

class FileSystem;

// The last line of a check that found something.
inline constexpr const char* kFixHint =
    "--fix OUT writes a copy with every line that can be read one way only repaired, and "
    "lists the others";

// Returns the exit status: 0 clean, 1 warnings, 2 a wrong command line or a file that cannot
// be read.
int run_mapdbpoints(const std::vector<std::string>& arguments, FileSystem& file_system,
                    std::ostream& out, std::ostream& err);

}  // namespace mapdb
