// bench_floor geo|xy N DIR: the least that writing a data base of N points can cost. Makes
// the same positioned writes as a builder, of the same sizes, to the same record positions of
// two new files in DIR: the header (index record 1, coordinate records 1 to 5), per point its
// coordinate record 5 + k and index record k + 1, the header again, then each file flushed to
// stable storage and closed. Every byte is prepared before the clock starts; the files are
// opened the way a builder opens a data base that does not exist yet. Prints the seconds.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/point_lines.h"

namespace {

constexpr std::size_t kIndexLength = 20;

[[noreturn]] void fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "bench_floor: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

// A missing file: the read-write open fails, the file is created empty and closed, then
// opened again for reading and writing and looked at.
int open_new_record_file(const std::string& name) {
  if (::open(name.c_str(), O_RDWR | O_CLOEXEC) >= 0 || errno != ENOENT) {
    errno = EEXIST;
    fail("must not exist:", name);
  }
  const int created = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (created < 0) fail("cannot create", name);
  if (::close(created) != 0) fail("cannot close", name);
  const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fail("cannot open", name);
  struct stat info {};
  if (::fstat(fd, &info) != 0) fail("cannot stat", name);
  return fd;
}

void write_record(int fd, const std::uint8_t* bytes, std::size_t length, std::uint64_t n,
                  const std::string& name) {
  const ssize_t stored =
      ::pwrite(fd, bytes, length, static_cast<off_t>((n - 1) * static_cast<std::uint64_t>(length)));
  if (stored != static_cast<ssize_t>(length)) fail("cannot write", name);
}

void sync_and_close(int fd, const std::string& name) {
  if (::fdatasync(fd) != 0) fail("cannot flush", name);
  if (::close(fd) != 0) fail("cannot close", name);
}

int usage() {
  std::fprintf(stderr, "usage: bench_floor geo|xy N DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const bool geo = std::strcmp(argv[1], "geo") == 0;
  if (!geo && std::strcmp(argv[1], "xy") != 0) return usage();
  char* end = nullptr;
  const unsigned long long count = std::strtoull(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0') return usage();
  const std::string dir = argv[3];
  const std::string index_name = dir + "/FLOOR.NDX";
  const std::string coordinate_name = dir + "/FLOOR.LSF";
  const std::size_t coordinate_length = geo ? 16 : 8;

  // Every record's bytes, in the order they are written: header, points, header.
  const std::size_t header_index = 1;
  const std::size_t header_coordinates = 5;
  std::vector<std::uint8_t> index_bytes((count + 2 * header_index) * kIndexLength);
  std::vector<std::uint8_t> coordinate_bytes((count + 2 * header_coordinates) * coordinate_length);
  mapdb::bench::SeededNumbers numbers(1);
  for (auto& byte : index_bytes) byte = static_cast<std::uint8_t>(numbers.next());
  for (auto& byte : coordinate_bytes) byte = static_cast<std::uint8_t>(numbers.next());
  const std::uint8_t* index_at = index_bytes.data();
  const std::uint8_t* coordinate_at = coordinate_bytes.data();

  const auto write_header = [&](int index_fd, int coordinate_fd) {
    write_record(index_fd, index_at, kIndexLength, 1, index_name);
    index_at += kIndexLength;
    for (std::uint64_t n = 1; n <= header_coordinates; ++n) {
      write_record(coordinate_fd, coordinate_at, coordinate_length, n, coordinate_name);
      coordinate_at += coordinate_length;
    }
  };

  const auto start = std::chrono::steady_clock::now();
  const int index_fd = open_new_record_file(index_name);
  const int coordinate_fd = open_new_record_file(coordinate_name);
  write_header(index_fd, coordinate_fd);
  for (std::uint64_t k = 1; k <= count; ++k) {
    write_record(coordinate_fd, coordinate_at, coordinate_length, 5 + k, coordinate_name);
    coordinate_at += coordinate_length;
    write_record(index_fd, index_at, kIndexLength, k + 1, index_name);
    index_at += kIndexLength;
  }
  write_header(index_fd, coordinate_fd);
  sync_and_close(index_fd, index_name);
  sync_and_close(coordinate_fd, coordinate_name);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  std::printf("%.6f\n", elapsed.count());
  return 0;
}
