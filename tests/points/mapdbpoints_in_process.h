#pragma once
// mapdbpoints run in the test's own process on the system's files, with what it says kept.

#include <sstream>
#include <string>
#include <vector>

#include "points/points_run.h"
#include "services/files/file_system.h"

namespace mapdb::testing {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

inline RunResult run(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int status = run_mapdbpoints(arguments, posix_file_system(), out, err);
  return {status, out.str(), err.str()};
}

}  // namespace mapdb::testing
