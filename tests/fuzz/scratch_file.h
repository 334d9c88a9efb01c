#pragma once
// What the fuzz targets that read files share: a check that aborts, and one scratch file for
// the whole run, rewritten for every input and removed at the end.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace mapdb::fuzzing {

inline void check(bool condition) {
  if (!condition) std::abort();
}

inline std::string& scratch_name() {
  static std::string name;
  return name;
}

inline void remove_scratch_file() {
  ::unlink(scratch_name().c_str());
}

// The scratch file, made on the first call from a pattern such as "/tmp/fuzz-x-XXXXXX".
inline const std::string& scratch_file(const char* pattern) {
  std::string& name = scratch_name();
  if (name.empty()) {
    std::string made = pattern;
    const int fd = ::mkstemp(made.data());
    check(fd >= 0);
    ::close(fd);
    name = made;
    std::atexit(remove_scratch_file);
  }
  return name;
}

inline void write_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  FILE* file = std::fopen(name.c_str(), "wb");
  check(file != nullptr);
  check(size == 0 || std::fwrite(data, 1, size, file) == size);
  check(std::fclose(file) == 0);
}

}  // namespace mapdb::fuzzing
