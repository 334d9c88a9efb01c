// The new files of a data base put where its files are, all or nothing.

#include "gdal/vsi_file_system.h"
#include "gdal/write_layers.h"

namespace mapdb::gdal {

int put_files_in_place(const DatabasePaths& partial, const DatabasePaths& final_paths) {
  keep_modes(final_paths.index, partial.index);
  keep_modes(final_paths.coordinates, partial.coordinates);
  // The old coordinate file is kept aside until the index is in place, to be put back when
  // that fails.
  const std::string kept = partial.coordinates + ".old";
  const bool had_old = file_exists(final_paths.coordinates);
  if (had_old) {
    if (const int error = rename_file(final_paths.coordinates, kept)) return error;
  }
  const auto put_back_old = [&] {
    if (had_old) rename_file(kept, final_paths.coordinates);
  };
  if (const int error = rename_file(partial.coordinates, final_paths.coordinates)) {
    put_back_old();
    return error;
  }
  if (const int error = rename_file(partial.index, final_paths.index)) {
    // The new coordinate file goes back to its passing name, to be removed with the rest.
    if (rename_file(final_paths.coordinates, partial.coordinates) != 0) {
      remove_file(final_paths.coordinates);
    }
    put_back_old();
    return error;
  }
  if (had_old) remove_file(kept);
  return 0;
}

}  // namespace mapdb::gdal
