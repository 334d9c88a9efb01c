// mapdbpoints: says what a builder will make of a point file, before it is built.

#include <iostream>
#include <string>
#include <vector>

#include "points/points_run.h"
#include "services/files/file_system.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return mapdb::run_mapdbpoints(arguments, mapdb::posix_file_system(), std::cout, std::cerr);
}
