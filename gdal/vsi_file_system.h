#pragma once
// The file seam over GDAL's virtual file functions (VSIFOpenL and kin), so that the data base
// code reads and writes /vsimem/, /vsizip/, /vsitar/ and /vsigzip/ files as it does plain
// ones. With it, the few whole-file operations the driver needs beside the seam: the only
// place in the driver that reaches files.

#include <cstdint>
#include <optional>
#include <string>

#include "cpl_vsi.h"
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
// Up to the first n bytes of a file; nullopt when it cannot be read.
std::optional<std::string> read_file_start(const std::string& name, std::size_t n);
// Writes a small file whole; false when that fails (the part written is removed).
bool write_small_file(const std::string& name, const std::string& text);
// A file opened through GDAL's virtual file functions whose every step is checked: each
// throws OsError on failure. A plain file's data reaches the disk at sync().
class CheckedFile {
 public:
  CheckedFile(const std::string& name, const char* access);
  ~CheckedFile();
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  void write_at(std::uint64_t offset, const void* bytes, std::size_t n);
  // Up to n bytes; fewer at the end of the file.
  std::size_t read_at(std::uint64_t offset, void* bytes, std::size_t n);
  void truncate(std::uint64_t length);
  void sync();
  void close();

 private:
  std::string name_;
  VSILFILE* file_ = nullptr;
};

// The whole-file steps of putting a data base in place; each throws OsError, and each leaves
// what it wrote on stable storage.
// A copy of `from` as the file `to`.
void copy_to_new_file(const std::string& from, const std::string& to);
// `to` made a copy of `from` where it is: all but the first `header` bytes, the length, and
// then the first `header` bytes, so that `to` keeps its own start until everything else is
// written.
void copy_in_place(const std::string& from, const std::string& to, std::size_t header);
// The first bytes of a file replaced.
void overwrite_start(const std::string& name, const std::string& bytes);
// Makes the folder and those above it when missing (GDAL's memory files have none of their
// own until made).
void make_folders(const std::string& folder) noexcept;

// Renames a file; the errno of a failure, else 0.
int rename_file(const std::string& from, const std::string& to);
void remove_file(const std::string& name) noexcept;
// Gives `to` the permission bits of `from` when both are files of the system (virtual files
// have none of their own): a file written anew over another keeps its modes.
void keep_modes(const std::string& from, const std::string& to) noexcept;

}  // namespace mapdb::gdal
