// bench_dump_limit geo|xy NAME: the least that `mapdbdump --format csv NAME` can cost, for it
// to be measured against. Reads NAME.NDX and NAME.LSF in blocks of 1 MiB, decodes the counted
// points and writes the same CSV bytes to standard output in blocks of 1 MiB: the numbers with
// the fewest digits that read back as the stored values, without an exponent from 1 up to
// 10^16 (a whole number of up to 2^24, or 2^53, as an integer). Made for sound data bases such as
// the builders write: no checks, no missing records.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "mapdb/file_real.h"

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

[[noreturn]] void fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "bench_dump_limit: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

// A file read front to back in blocks, a record at a time.
class BlockInput {
 public:
  explicit BlockInput(std::string name)
      : name_(std::move(name)), block_(std::make_unique<std::uint8_t[]>(kBlock)) {
    fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) fail("cannot open", name_);
  }
  ~BlockInput() { ::close(fd_); }
  // The next n bytes; the program ends when the file ends before them.
  const std::uint8_t* next(std::size_t n) {
    if (end_ - begin_ < n) refill(n);
    const std::uint8_t* at = block_.get() + begin_;
    begin_ += n;
    return at;
  }

 private:
  void refill(std::size_t n) {
    std::memmove(block_.get(), block_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < n) {
      const ssize_t got = ::read(fd_, block_.get() + end_, kBlock - end_);
      if (got <= 0) fail("ends early or cannot be read:", name_);
      end_ += static_cast<std::size_t>(got);
    }
  }

  std::string name_;
  int fd_ = -1;
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// Standard output through one block.
class BlockOutput {
 public:
  BlockOutput() : block_(std::make_unique<char[]>(kBlock)) {}
  // Room for at least 128 more characters.
  char* room() {
    if (kBlock - used_ < 128) write_block();
    return block_.get() + used_;
  }
  void advance_to(const char* end) { used_ = static_cast<std::size_t>(end - block_.get()); }
  void finish() { write_block(); }

 private:
  void write_block() {
    for (std::size_t done = 0; done < used_;) {
      const ssize_t wrote = ::write(1, block_.get() + done, used_ - done);
      if (wrote <= 0) fail("cannot write", "standard output");
      done += static_cast<std::size_t>(wrote);
    }
    used_ = 0;
  }

  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

template <typename Real>
char* write_real(char* at, Real x) {
  // A whole number whose neighbours lie at most 1 away is its own shortest form.
  constexpr Real kExactWhole = sizeof(Real) == 4 ? 0x1p24f : 0x1p53;
  const Real magnitude = x < 0 ? -x : x;
  if (magnitude >= 1 && magnitude <= kExactWhole) {
    const auto whole = static_cast<std::int64_t>(x);
    if (static_cast<Real>(whole) == x) return std::to_chars(at, at + 24, whole).ptr;
  }
  const bool fixed = magnitude >= 1 && magnitude < static_cast<Real>(1e16);
  return fixed ? std::to_chars(at, at + 64, x, std::chars_format::fixed).ptr
               : std::to_chars(at, at + 64, x).ptr;
}

float real4(const std::uint8_t* at) {
  return mapdb::decode_real4(mapdb::real4_at(at));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "geo") != 0 && std::strcmp(argv[1], "xy") != 0)) {
    std::fprintf(stderr, "usage: bench_dump_limit geo|xy NAME > NAME.csv\n");
    return 2;
  }
  const bool geographic = std::strcmp(argv[1], "geo") == 0;
  const std::size_t length = geographic ? 16 : 8;
  BlockInput index(std::string(argv[2]) + ".NDX");
  BlockInput coordinates(std::string(argv[2]) + ".LSF");
  const auto points = static_cast<std::uint64_t>(real4(index.next(20)));
  coordinates.next(5 * length);

  BlockOutput out;
  const std::string_view head =
      geographic ? "identifier,code,first_record,last_record,latitude,longitude\r\n"
                 : "identifier,code,first_record,last_record,x,y\r\n";
  out.advance_to(std::copy(head.begin(), head.end(), out.room()));
  for (std::uint64_t k = 0; k < points; ++k) {
    const std::uint8_t* record = index.next(20);
    const std::uint8_t* pair = coordinates.next(length);
    char* at = out.room();
    at = write_real(at, real4(record + 12));
    *at++ = ',';
    at = write_real(at, real4(record + 8));
    *at++ = ',';
    at = write_real(at, real4(record));
    *at++ = ',';
    at = write_real(at, real4(record + 4));
    *at++ = ',';
    if (geographic) {
      at = write_real(at, mapdb::decode_real8(mapdb::real8_at(pair)));
      *at++ = ',';
      at = write_real(at, mapdb::decode_real8(mapdb::real8_at(pair + 8)));
    } else {
      at = write_real(at, real4(pair));
      *at++ = ',';
      at = write_real(at, real4(pair + 4));
    }
    *at++ = '\r';
    *at++ = '\n';
    out.advance_to(at);
  }
  out.finish();
  return 0;
}
