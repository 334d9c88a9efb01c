#include "gdal/database_paths.h"

#include <cctype>
#include <cstring>

#include "cpl_string.h"
#include "cpl_vsi.h"
#include "gdal/vsi_file_system.h"
#include "mapdb/file_real.h"
#include "mapdb/record_checks.h"

namespace mapdb::gdal {
namespace {

constexpr std::size_t kHeaderBytes = 12;  // the three counters of index record 1

// The extension `wanted` in the letter case of `like` ("ndx" gives "lsf").
std::string in_case_of(const std::string& like, const char* wanted) {
  std::string out(wanted);
  for (std::size_t i = 0; i < out.size() && i < like.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    out[i] = static_cast<char>(std::islower(static_cast<unsigned char>(like[i])) ? std::tolower(c)
                                                                                 : std::toupper(c));
  }
  return out;
}

// A header a builder could have written: three valid reals, the second the five header
// records of the coordinate file.
bool plausible_header(const std::uint8_t* bytes, std::size_t n) {
  if (n < kHeaderBytes) return false;
  FileReal4 reals[3];
  for (int i = 0; i < 3; ++i) {
    std::memcpy(reals[i].data(), bytes + 4 * i, 4);
    if (!file_real_fault(reals[i]).empty()) return false;
  }
  return decode_real4(reals[1]) == 5.0f;
}

bool ends_in_gz(const std::string& name) {
  return name.size() > 3 && EQUAL(name.c_str() + name.size() - 3, ".gz");
}

// Whether the name is that of an index file (compressed or not).
bool is_index_name(const std::string& name) {
  const std::string plain = ends_in_gz(name) ? name.substr(0, name.size() - 3) : name;
  return EQUAL(CPLGetExtension(plain.c_str()), "NDX");
}

// The files of the data base a file opened names: the other file in the letter case of the
// given extension, else in capitals or small letters. Nullopt when none of them exists.
std::optional<DatabasePaths> existing_paths(const std::string& name) {
  std::optional<DatabasePaths> paths = paths_of(name);
  if (!paths) return std::nullopt;
  const bool index_given = is_index_name(name);
  std::string& other = index_given ? paths->coordinates : paths->index;
  const std::size_t at = other.size() - 3 - (ends_in_gz(other) ? 3 : 0);
  const std::string stem = other.substr(0, at);
  const std::string gz = other.substr(at + 3);
  const char* const extensions[2] = {index_given ? "LSF" : "NDX", index_given ? "lsf" : "ndx"};
  if (file_exists(other)) return paths;
  for (const char* extension : extensions) {
    other = stem + extension + gz;
    if (file_exists(other)) return paths;
  }
  return std::nullopt;
}

}  // namespace

std::optional<DatabasePaths> paths_of(const std::string& name) {
  // /vsigzip/ reads each file of the pair compressed on its own: NAME.NDX.gz, NAME.LSF.gz.
  if (STARTS_WITH(name.c_str(), "/vsigzip/") && name.size() > 3 &&
      EQUAL(name.c_str() + name.size() - 3, ".gz")) {
    std::optional<DatabasePaths> paths = paths_of(name.substr(0, name.size() - 3));
    if (paths) {
      const std::string gz = name.substr(name.size() - 3);
      paths->index += gz;
      paths->coordinates += gz;
    }
    return paths;
  }
  const std::string extension = CPLGetExtension(name.c_str());
  if (!EQUAL(extension.c_str(), "NDX") && !EQUAL(extension.c_str(), "LSF")) return std::nullopt;
  const std::string stem = name.substr(0, name.size() - 3);  // keeps the dot
  return DatabasePaths{stem + in_case_of(extension, "NDX"), stem + in_case_of(extension, "LSF")};
}

DatabasePaths paths_to_create(const std::string& name) {
  return paths_of(name).value_or(DatabasePaths{name + ".NDX", name + ".LSF"});
}

namespace {

// The index's name up to its extension, dot kept. A compressed pair (/vsigzip/NAME.NDX.gz)
// has its sidecar as a plain file beside it: NAME.prj, read without /vsigzip/.
std::string reference_stem(const DatabasePaths& paths) {
  std::string index = paths.index;
  if (STARTS_WITH(index.c_str(), "/vsigzip/") && ends_in_gz(index)) {
    index = index.substr(std::strlen("/vsigzip/"), index.size() - std::strlen("/vsigzip/") - 3);
  }
  return index.substr(0, index.size() - 3);
}

}  // namespace

std::string reference_path(const DatabasePaths& paths) {
  return reference_stem(paths) + "prj";
}

std::string reference_path_in_capitals(const DatabasePaths& paths) {
  return reference_stem(paths) + "PRJ";
}

bool index_left_unfinished(const std::string& index) {
  const std::optional<std::string> start = read_file_start(index, kHeaderBytes);
  if (!start) return false;
  return start->empty() ||
         (start->size() == kHeaderBytes && *start == std::string(kHeaderBytes, '\0'));
}

bool has_database_header(const std::string& index) {
  const std::optional<std::string> start = read_file_start(index, kHeaderBytes);
  return start &&
         plausible_header(reinterpret_cast<const std::uint8_t*>(start->data()), start->size());
}

std::optional<DatabasePaths> identified_paths(GDALOpenInfo* info) {
  if (info->bIsDirectory || info->fpL == nullptr) return std::nullopt;
  std::optional<DatabasePaths> paths = existing_paths(info->pszFilename);
  if (!paths) return std::nullopt;
  if (is_index_name(info->pszFilename)) {
    if (!plausible_header(info->pabyHeader, static_cast<std::size_t>(info->nHeaderBytes))) {
      return std::nullopt;
    }
    return paths;
  }
  std::uint8_t header[kHeaderBytes];
  VSILFILE* index = VSIFOpenL(paths->index.c_str(), "rb");
  if (index == nullptr) return std::nullopt;
  const std::size_t got = VSIFReadL(header, 1, sizeof header, index);
  VSIFCloseL(index);
  if (!plausible_header(header, got)) return std::nullopt;
  return paths;
}

}  // namespace mapdb::gdal
