// bench_generate geo|xy N SEED > file: N seeded point lines with CR LF line ends, geographic
// (fixed columns) or planar ("id,X,Y").

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/point_lines.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: bench_generate geo|xy N SEED > file\n");
  return 2;
}

// Accepts the text only when strtoull used all of it: an empty argument or one like "12x" is
// refused. Overflow shows only in errno, so errno is cleared first.
bool parse_count(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const bool geo = std::strcmp(argv[1], "geo") == 0;
  if (!geo && std::strcmp(argv[1], "xy") != 0) return usage();
  std::uint64_t count = 0;
  std::uint64_t seed = 0;
  if (!parse_count(argv[2], count) || !parse_count(argv[3], seed)) return usage();

  mapdb::bench::SeededNumbers numbers(seed);
  std::string chunk;
  chunk.reserve(1 << 20);
  for (std::uint64_t k = 0; k < count; ++k) {
    if (geo) {
      mapdb::bench::append_geo_line(chunk, k, numbers);
    } else {
      mapdb::bench::append_xy_line(chunk, k, numbers);
    }
    chunk += "\r\n";
    // A chunk goes out from 1048512 bytes on, which leaves 64 of the reserved bytes for one more
    // line; a longer line would only make the string grow. The last line forces out the remainder,
    // and N = 0 writes nothing.
    if (chunk.size() >= (1 << 20) - 64 || k + 1 == count) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), stdout) != chunk.size()) {
        std::perror("bench_generate");
        return 1;
      }
      chunk.clear();
    }
  }
  // fwrite may leave bytes in the stdio buffer, so a full disk can first show here and must still
  // reach the exit status.
  if (std::fflush(stdout) != 0) {
    std::perror("bench_generate");
    return 1;
  }
  return 0;
}
