/*
 * Creates a uniquely named directory, reads and writes whole files in it by name, and deletes the
 * tree on destruction. The constructor either sets path_ to a directory it has just made or
 * throws, so the other methods can rely on path_.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace mapdb::testing {

TempDir::TempDir() {
#ifdef _WIN32
  // Windows has no mkdtemp: a fresh name under the temporary folder (TMPDIR when set, as
  // elsewhere), made or tried again. Six letters, as elsewhere, keep names as short.
  const char* tmpdir = std::getenv("TMPDIR");
  const std::filesystem::path base = tmpdir != nullptr && *tmpdir != '\0'
                                         ? std::filesystem::path(tmpdir)
                                         : std::filesystem::temp_directory_path();
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string letters;
    for (int i = 0; i < 6; ++i) letters.push_back(static_cast<char>('a' + seed() % 26));
    const std::filesystem::path candidate = base / ("mapdb-test-" + letters);
    std::error_code error;
    // False both for a name already taken and for an error, which lands in `error` instead of
    // being thrown; either way the next attempt draws new letters.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
#else
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/mapdb-test-XXXXXX";
  // mkdtemp overwrites the six X's in place, so pattern is the real name only after success.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary directory under " + pattern);
  }
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  // With an error_code a failed removal is not thrown; an exception leaving a destructor would end
  // the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, std::string_view bytes) const {
  // Binary mode keeps Windows from turning "\n" into "\r\n".
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file(name));
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file(name));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace mapdb::testing
