#pragma once
// The file seam over GDAL's virtual file functions (VSIFOpenL and kin), so that the data base
// code reads and writes /vsimem/, /vsizip/, /vsitar/ and /vsigzip/ files as it does plain
// ones. With it, the few whole-file operations the driver needs beside the seam: the only
// place in the driver that reaches files.

#include <cstdint>
#include <optional>
#include <string>

#include "services/files/file_system.h"

namespace mapdb::gdal {

// The file system of the driver: one for every dataset, safe to use from several threads.
FileSystem& vsi_file_system();

// Whether a regular file of that name exists.
bool file_exists(const std::string& name);
// The length of a file; 0 when it cannot be told.
std::uint64_t file_length(const std::string& name);
// The whole of a small file (a sidecar); nullopt when it cannot be read.
std::optional<std::string> read_small_file(const std::string& name, std::size_t limit);
// Writes a small file whole; false when that fails (the part written is removed).
bool write_small_file(const std::string& name, const std::string& text);
// Renames a file; the errno of a failure, else 0.
int rename_file(const std::string& from, const std::string& to);
void remove_file(const std::string& name) noexcept;
// Gives `to` the permission bits of `from` when both are files of the system (virtual files
// have none of their own): a file written anew over another keeps its modes.
void keep_modes(const std::string& from, const std::string& to) noexcept;

}  // namespace mapdb::gdal
