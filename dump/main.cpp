// mapdbdump: reads a map data base back and writes it out, or checks it.

#include <iostream>
#include <string>
#include <vector>

#include "dump/dump_run.h"
#include "services/files/file_system.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return mapdb::run_mapdbdump(arguments, mapdb::posix_file_system(), std::cout, std::cerr);
}
