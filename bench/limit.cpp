// bench_limit geo|xy POINTFILE DIR: what the work of a conversion needs and no more, for the
// builders to be measured against. Reads the point file in 64 KiB blocks, parses every number
// of every line with strtod, encodes the records and writes both files of a new data base
// into DIR in 256 KiB blocks, then flushes each to stable storage. No dialogue, no checks of
// the lines. Prints the seconds from the open of the point file to the last close.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mapdb/file_real.h"

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::size_t kWriteBlock = 256 * 1024;

[[noreturn]] void fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "bench_limit: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

// One output file written front to back in blocks.
class BlockWriter {
 public:
  explicit BlockWriter(std::string name) : name_(std::move(name)) {
    fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) fail("cannot create", name_);
    block_.reserve(kWriteBlock);
  }
  void put(const void* bytes, std::size_t n) {
    if (block_.size() + n > kWriteBlock) write_out();
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    block_.insert(block_.end(), p, p + n);
  }
  // The header again at the start, as a data base's last header is.
  void put_at_start(const void* bytes, std::size_t n) {
    write_out();
    if (::pwrite(fd_, bytes, n, 0) != static_cast<ssize_t>(n)) fail("cannot write", name_);
  }
  void finish() {
    write_out();
    if (::fdatasync(fd_) != 0) fail("cannot flush", name_);
    if (::close(fd_) != 0) fail("cannot close", name_);
  }

 private:
  void write_out() {
    if (block_.empty()) return;
    if (::pwrite(fd_, block_.data(), block_.size(), static_cast<off_t>(offset_)) !=
        static_cast<ssize_t>(block_.size())) {
      fail("cannot write", name_);
    }
    offset_ += block_.size();
    block_.clear();
  }
  std::string name_;
  int fd_ = -1;
  std::vector<std::uint8_t> block_;
  std::uint64_t offset_ = 0;
};

template <std::size_t N>
void append(std::uint8_t* out, std::size_t& at, const std::array<std::uint8_t, N>& bytes) {
  std::memcpy(out + at, bytes.data(), N);
  at += N;
}

// The numbers of one line: up to 9, read with strtod; letters between them are skipped.
int parse_line(const char* line, double* numbers) {
  int count = 0;
  const char* p = line;
  while (*p != '\0' && count < 9) {
    char* end = nullptr;
    const double value = std::strtod(p, &end);
    if (end == p) {
      ++p;  // a separator or a hemisphere letter
      continue;
    }
    numbers[count++] = value;
    p = end;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "geo") != 0 && std::strcmp(argv[1], "xy") != 0)) {
    std::fprintf(stderr, "usage: bench_limit geo|xy POINTFILE DIR\n");
    return 2;
  }
  const bool geo = std::strcmp(argv[1], "geo") == 0;
  const std::string dir = argv[3];
  const auto start = std::chrono::steady_clock::now();

  const int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (in < 0) fail("cannot open", argv[2]);
  BlockWriter index(dir + "/LIMIT.NDX");
  BlockWriter coordinates(dir + "/LIMIT.LSF");
  const std::size_t length = geo ? 16 : 8;
  std::uint8_t header[20] = {};
  index.put(header, 20);
  std::vector<std::uint8_t> first(5 * length, ' ');
  coordinates.put(first.data(), first.size());

  std::vector<char> block(kReadBlock);
  std::string line;
  double numbers[9];
  float points = 0.0f;
  float identifier = 0.0f;
  auto convert = [&] {
    const int n = parse_line(line.c_str(), numbers);
    if (n == 0) return;
    std::uint8_t record[20];
    std::size_t at = 0;
    if (geo && n >= 7) {
      identifier = static_cast<float>(numbers[0]);
      const double lat = numbers[1] + numbers[2] / 60 + numbers[3] / 3600;
      const double lon = numbers[4] + numbers[5] / 60 + numbers[6] / 3600;
      append(record, at, mapdb::encode_real8(lat));
      append(record, at, mapdb::encode_real8(lon));
    } else if (!geo && n >= 3) {
      identifier = static_cast<float>(numbers[0]);
      append(record, at, mapdb::encode_real4(static_cast<float>(numbers[1])));
      append(record, at, mapdb::encode_real4(static_cast<float>(numbers[2])));
    } else {
      return;
    }
    coordinates.put(record, at);
    points += 1.0f;
    at = 0;
    const float where = 5.0f + points;
    append(record, at, mapdb::encode_real4(where));
    append(record, at, mapdb::encode_real4(where));
    append(record, at, mapdb::encode_real4(1.0f));
    append(record, at, mapdb::encode_real4(identifier));
    append(record, at, mapdb::encode_real4(0.0f));
    index.put(record, at);
  };
  for (;;) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got < 0) fail("cannot read", argv[2]);
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = block[static_cast<std::size_t>(i)];
      if (c == '\n') {
        convert();
        line.clear();
      } else if (c != '\r') {
        line.push_back(c);
      }
    }
  }
  if (!line.empty()) convert();
  ::close(in);

  std::size_t at = 0;
  append(header, at, mapdb::encode_real4(points));
  append(header, at, mapdb::encode_real4(5.0f));
  append(header, at, mapdb::encode_real4(points + 5.0f));
  index.put_at_start(header, 20);
  index.finish();
  coordinates.finish();

  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", seconds.count());
  return 0;
}
