#pragma once
// One writer at a time: a writer of a data base holds an exclusive advisory lock on its index
// file from before its first write until both files are closed, so that a second writer is
// refused before it writes anything. The lock sits on a descriptor of its own: it outlasts
// the closing of the data base's files, and nothing the program opens or closes elsewhere
// (the existence probe) releases it. The system releases it when the process ends, however
// it ends.

#include <memory>
#include <string>

namespace mapdb {

class File;
class FileSystem;

// Locks the named index file, which exists: 70 when another writer holds the lock; the
// errors of opening a record file when it cannot be opened.
std::shared_ptr<File> lock_for_writing(FileSystem& file_system, const std::string& index_name);

// The same for the index file of a data base that new files are to replace: nothing is
// locked, nor created, when it does not exist.
std::shared_ptr<File> lock_if_present(FileSystem& file_system, const std::string& index_name);

}  // namespace mapdb
