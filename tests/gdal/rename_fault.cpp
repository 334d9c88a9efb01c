// Preloaded into a GDAL tool by the tests: the first rename() to a target whose name ends in
// MAPDB_FAIL_RENAME_TO fails with EACCES, so a data base fails when it is put in place (and the
// old files can be put back).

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
  static bool failed = false;
  if (!failed && n > 0 && length >= n && std::strcmp(to + length - n, ending) == 0) {
    failed = true;
    errno = EACCES;
    return -1;
  }
  return real(from, to);
}
