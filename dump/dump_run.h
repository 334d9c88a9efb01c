#pragma once
// The whole of mapdbdump behind its entry: the command line in, the output and the messages
// out, and the exit status.

#include <iosfwd>
#include <string>
#include <vector>

namespace mapdb {

class FileSystem;

// Exit statuses.
inline constexpr int kDumpSuccess = 0;   // written; with --check, consistent
inline constexpr int kDumpProblems = 1;  // the data base has problems or is no data base
inline constexpr int kDumpTrouble = 2;   // the command line, a file, or an unknown variant

// arguments: those after the program name. Never throws.
int run_mapdbdump(const std::vector<std::string>& arguments, FileSystem& file_system,
                  std::ostream& out, std::ostream& err) noexcept;

}  // namespace mapdb
