#pragma once
// One table from refused system calls (errno) to run-time error numbers, per kind of
// operation, so every file operation of the programs reports failures the same way.

#include <string>

namespace mapdb {

class FileSystem;

enum class FileOperation {
  OpenInput,     // a text file opened for item reads, the existence probe
  OpenRecord,    // a record file opened for reading and writing (or a fallback mode)
  CreateRecord,  // creating a missing record file
  Read,
  Write,
  Close,  // closing or flushing at the end
};

// The error number for an errno met in that operation on that file name. The file system is
// asked whether the directory part of the name exists, to tell a missing file from a missing
// directory.
int error_number_for(FileOperation operation, int os_error, const std::string& name,
                     FileSystem& file_system);

// Whether errno says access was refused (permissions, a write-protected disk, a sharing or
// lock violation): a record file is then tried in the next weaker mode.
bool is_access_refused(int os_error) noexcept;

// Whether errno says the file system takes no advisory locks.
bool is_lock_unsupported(int os_error) noexcept;

// The checks made before a file is opened on a channel: 64 for a name the file-name rules
// refuse (an embedded NUL byte); the empty name (52) is checked by the caller first.
bool is_valid_file_name(const std::string& name) noexcept;

}  // namespace mapdb
