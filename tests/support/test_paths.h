#pragma once
// Where the tests find the built programs and the source tree.

#include <string>

namespace mapdb::testing {

inline std::string bin_dir() {
  return MAPDB_BIN_DIR;
}
inline std::string source_dir() {
  return MAPDB_SOURCE_DIR;
}

}  // namespace mapdb::testing
