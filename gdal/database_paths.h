#pragma once
// The files of a data base as GDAL names them: the pair told from either name, the other
// file found in the letter case it has, the reference sidecar beside them, and whether a file
// GDAL offers is a data base at all.

#include <optional>
#include <string>

#include "gdal_priv.h"

namespace mapdb::gdal {

struct DatabasePaths {
  std::string index;
  std::string coordinates;
};

// The two files of a data base named by either of them; nullopt when the name does not end in
// .NDX or .LSF (in any case).
std::optional<DatabasePaths> paths_of(const std::string& name);
// The names of a data base to be created: as given when they end in .NDX or .LSF, else with
// the builders' upper-case extensions added.
DatabasePaths paths_to_create(const std::string& name);
// The reference sidecar beside the index file, NAME.prj, as shapefiles have it; read also as
// NAME.PRJ.
std::string reference_path(const DatabasePaths& paths);
std::string reference_path_in_capitals(const DatabasePaths& paths);
// Whether the index file holds no data base but what a writer stopped early leaves: it is
// empty, or its header is the one a writer gives it first (counters 0, 0, 0), which no reader
// takes for a data base's. A new writer may write over it.
bool index_left_unfinished(const std::string& index);
// Whether the file starts with a header a builder could have written.
bool has_database_header(const std::string& index);
// The files of the data base the opened file belongs to; nullopt when it is none.
std::optional<DatabasePaths> identified_paths(GDALOpenInfo* info);

}  // namespace mapdb::gdal
