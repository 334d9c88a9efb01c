// The new files of a data base put where its files are. The index file stays the file it is
// (the writers' lock is on it): it is first given a header no reader takes for a data base's,
// then the new coordinate file and reference are renamed into place, and then the new index
// is written into it, its header last. Every moment shows the old data base, the new one, or
// an index that every reader refuses. A failed step puts the old files back.

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "gdal/reference_file.h"
#include "gdal/vsi_file_system.h"
#include "gdal/write_layers.h"
#include "mapdb/file_real.h"
#include "services/files/file_system.h"

namespace mapdb::gdal {
namespace {

// Index record 1 with the counters 0, 0, 0: no reader takes it for a data base's header.
std::string refused_header() {
  std::string bytes(kIndexRecordLength, '\0');
  const FileReal4 zero = encode_real4(0.0f);
  for (int i = 0; i < 3; ++i) std::memcpy(bytes.data() + 4 * i, zero.data(), 4);
  return bytes;
}

void rename_or_throw(const std::string& from, const std::string& to) {
  if (const int error = rename_file(from, to)) throw OsError{error};
}

void make_empty(const std::string& name) {
  CheckedFile file(name, "r+b");
  file.truncate(0);
  file.sync();
  file.close();
}

}  // namespace

std::string put_files_in_place(const Placement& placement) {
  const DatabasePaths& to = placement.final_paths;
  const DatabasePaths& from = placement.partial;
  const std::string suffix = from.index.substr(to.index.size());  // ".partN"
  const std::string old_index = to.index + suffix + ".old";
  const std::string old_coordinates = to.coordinates + suffix + ".old";
  keep_modes(to.coordinates, from.coordinates);
  std::vector<std::function<void()>> undo;  // in the reverse order of the steps
  std::vector<std::string> passing;         // removed once the data base stands
  std::string step;
  try {
    if (placement.old_index_length > 0) {
      step = "keep a copy of " + to.index;
      passing.push_back(old_index);
      copy_to_new_file(to.index, old_index);
      step = "write " + to.index;
      undo.push_back([&] { copy_in_place(old_index, to.index, kIndexRecordLength); });
      overwrite_start(to.index, refused_header());
    } else {
      undo.push_back([&] { make_empty(to.index); });
    }
    if (file_exists(to.coordinates)) {
      step = "rename " + to.coordinates;
      rename_or_throw(to.coordinates, old_coordinates);
      undo.push_back([&] { rename_or_throw(old_coordinates, to.coordinates); });
      passing.push_back(old_coordinates);
    }
    step = "rename " + from.coordinates;
    rename_or_throw(from.coordinates, to.coordinates);
    undo.push_back([&] { rename_or_throw(to.coordinates, from.coordinates); });
    // A sidecar of the data base written over would give the new one a reference it lacks.
    for (const std::string& sidecar : {reference_path(to), reference_path_in_capitals(to)}) {
      if (!file_exists(sidecar)) continue;
      step = "rename " + sidecar;
      const std::string kept = sidecar + suffix + ".old";
      rename_or_throw(sidecar, kept);
      undo.push_back([sidecar, kept] { rename_or_throw(kept, sidecar); });
      passing.push_back(kept);
    }
    if (!placement.partial_reference.empty()) {
      step = "rename " + placement.partial_reference;
      keep_modes(to.index, placement.partial_reference);
      rename_or_throw(placement.partial_reference, reference_path(to));
      undo.push_back([&] { rename_or_throw(reference_path(to), placement.partial_reference); });
    }
    step = "write " + to.index;
    copy_in_place(from.index, to.index, kIndexRecordLength);
  } catch (const OsError& error) {
    std::string message = "cannot " + step + ": " + std::strerror(error.code);
    bool put_back = true;
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
      try {
        (*it)();
      } catch (const OsError&) {
        put_back = false;
      }
    }
    if (put_back) {
      for (const std::string& name : passing) remove_file(name);
    } else {
      message += "; the old data base could not be put back whole (its files are kept as *" +
                 suffix + ".old)";
    }
    return message;
  }
  remove_file(from.index);
  for (const std::string& name : passing) remove_file(name);
  return "";
}

}  // namespace mapdb::gdal
