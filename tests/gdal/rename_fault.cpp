// Preloaded into a GDAL tool by the tests: rename() fails with EACCES for a target whose name
// ends in MAPDB_FAIL_RENAME_TO, so a data base fails at the very end, when it is put in place.

#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  const char* ending = std::getenv("MAPDB_FAIL_RENAME_TO");
  const std::size_t n = ending != nullptr ? std::strlen(ending) : 0;
  const std::size_t length = std::strlen(to);
  if (n > 0 && length >= n && std::strcmp(to + length - n, ending) == 0) {
    errno = EACCES;
    return -1;
  }
  return real(from, to);
}
