// bench_limit geo|xy POINTFILE DIR TITLE "X,Y X,Y X,Y X,Y": the least a conversion can cost,
// for the builders to be measured against. It reads the point file in blocks of 1 MiB, takes
// the numbers of every point digit by digit, forms them with the builders' own routines (the
// decimal value scaled with a 64-bit significand, then rounded; degrees, minutes and seconds
// summed with a 64-bit significand), encodes the records as file reals and writes a new data
// base DIR/LIMIT.NDX and DIR/LIMIT.LSF in blocks of 1 MiB, the index header last, then brings
// both files to stable storage. TITLE and the four corners (the header's rows, in their order)
// are those the dialogue gives the builder.
//
// Made for well-formed point files such as bench_generate's: geographic lines in their columns
// without commas, quotes or leading blanks; planar numbers of digits with at most one point,
// separated by commas, blanks, TABs or line ends. On those its files are byte for byte the
// builders' (bench/run checks it). No dialogue, no checks of the lines.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "geo/digit_degrees.h"
#include "geo/point_line.h"
#include "mapdb/file_real.h"
#include "services/input/number_grammar.h"

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::size_t kIndexLength = 20;

[[noreturn]] void fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "bench_limit: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

// An output file written front to back through one block.
class BlockOutput {
 public:
  explicit BlockOutput(std::string name)
      : name_(std::move(name)), block_(std::make_unique<std::uint8_t[]>(kBlock)) {
    fd_ = ::open(name_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) fail("cannot create", name_);
  }
  // The place for the next n bytes, to be filled at once.
  std::uint8_t* next(std::size_t n) {
    if (used_ + n > kBlock) write_block();
    std::uint8_t* place = block_.get() + used_;
    used_ += n;
    return place;
  }
  void put(const void* bytes, std::size_t n) { std::memcpy(next(n), bytes, n); }
  // After everything else: bytes written over the start of the file.
  void put_at_start(const void* bytes, std::size_t n) {
    write_block();
    if (::pwrite(fd_, bytes, n, 0) != static_cast<ssize_t>(n)) fail("cannot write", name_);
  }
  void finish() {
    write_block();
    if (::fdatasync(fd_) != 0) fail("cannot flush", name_);
    if (::close(fd_) != 0) fail("cannot close", name_);
  }

 private:
  void write_block() {
    for (std::size_t done = 0; done < used_;) {
      const ssize_t wrote = ::write(fd_, block_.get() + done, used_ - done);
      if (wrote <= 0) fail("cannot write", name_);
      done += static_cast<std::size_t>(wrote);
    }
    used_ = 0;
  }

  std::string name_;
  int fd_ = -1;
  std::unique_ptr<std::uint8_t[]> block_;
  std::size_t used_ = 0;
};

template <std::size_t N>
std::uint8_t* place(std::uint8_t* at, const std::array<std::uint8_t, N>& bytes) {
  std::memcpy(at, bytes.data(), N);
  return at + N;
}

// The number at p: digits with at most one point, up to `end` or the first other character.
// Its decimal value is the builders'.
double scan_number(const char*& p, const char* end) {
  std::uint64_t digits = 0;
  int decimals = 0;
  bool after_point = false;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit <= 9) {
      digits = digits * 10 + digit;
      decimals += after_point;
    } else if (*p == '.' && !after_point) {
      after_point = true;
    } else {
      break;
    }
  }
  return mapdb::common_number::decimal_value(digits, -decimals, false);
}

// The number in the columns [column, column + width) of a line (counted from 0); 0 when the
// line ends before them.
double column_number(std::string_view line, std::size_t column, std::size_t width) {
  if (column >= line.size()) return 0;
  const char* p = line.data() + column;
  const char* end = line.data() + std::min(line.size(), column + width);
  return scan_number(p, end);
}

// The data base being written: its two outputs and the counts.
struct Output {
  BlockOutput index;
  BlockOutput coordinates;
  std::uint32_t points = 0;
  float last_identifier = 0;

  void index_record(float identifier) {
    const float record = static_cast<float>(points + 6);
    const mapdb::FileReal4 where = mapdb::encode_real4(record);
    std::uint8_t* at = index.next(kIndexLength);
    at = place(at, where);
    at = place(at, where);
    at = place(at, mapdb::encode_real4(1.0f));  // the code of the benchmark's dialogue
    at = place(at, mapdb::encode_real4(identifier));
    std::memset(at, 0, 4);
    last_identifier = identifier;
    ++points;
  }
};

// Whether the line has the layout of bench_generate's lines, all 32 columns and "ss.sss"
// seconds; their number columns are then taken to be digits, as they are.
bool has_generated_layout(std::string_view line) {
  return line.size() >= 32 && line[13] == '.' && line[27] == '.';
}

void geographic_line(std::string_view line, Output& out) {
  if (line.size() < 5) return;
  std::uint32_t identifier = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const unsigned digit = static_cast<unsigned char>(line[i]) - unsigned{'0'};
    if (digit > 9) return;
    identifier = identifier * 10 + digit;
  }
  const auto letter = [&](std::size_t column, char positive) {
    return column < line.size() && (line[column] | 0x20) == (positive | 0x20) ? 1.0 : -1.0;
  };
  double latitude, longitude;
  if (has_generated_layout(line)) {
    // The builders' sum of a line of digits.
    const auto at = [&](std::size_t column, std::size_t width) {
      std::uint64_t value = 0;
      for (std::size_t i = column; i < column + width; ++i) value = value * 10 + (line[i] - '0');
      return value;
    };
    latitude = mapdb::digit_degrees::degrees_of_digits(
        at(5, 2), at(8, 2), at(11, 2) * 1000 + at(14, 3), letter(17, 'N') < 0);
    longitude = mapdb::digit_degrees::degrees_of_digits(
        at(18, 3), at(22, 2), at(25, 2) * 1000 + at(28, 3), letter(31, 'E') < 0);
  } else {
    latitude = mapdb::dms_to_degrees(letter(17, 'N'), column_number(line, 5, 2),
                                     column_number(line, 8, 2), column_number(line, 11, 6));
    longitude = mapdb::dms_to_degrees(letter(31, 'E'), column_number(line, 18, 3),
                                      column_number(line, 22, 2), column_number(line, 25, 6));
  }
  std::uint8_t* at = out.coordinates.next(16);
  at = place(at, mapdb::encode_real8(latitude));
  place(at, mapdb::encode_real8(longitude));
  out.index_record(static_cast<float>(identifier));
}

// Planar points: a stream of numbers, three to a point, kept across lines.
struct PlanarStream {
  float values[3] = {};
  int taken = 0;

  void numbers(const char* p, const char* end, Output& out) {
    while (p < end) {
      const char c = *p;
      if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++p;
        continue;
      }
      const char* start = p;
      values[taken++] = static_cast<float>(scan_number(p, end));
      if (p == start) ++p;  // no number: the character is passed over
      if (taken == 3) {
        taken = 0;
        std::uint8_t* at = out.coordinates.next(8);
        at = place(at, mapdb::encode_real4(values[1]));
        place(at, mapdb::encode_real4(values[2]));
        out.index_record(values[0]);
      }
    }
  }
};

// What the command line gives: the variant, the point file, the folder, the title and the
// four corners "X,Y X,Y X,Y X,Y" (latitude,longitude for geographic data bases).
struct Arguments {
  bool geographic = false;
  std::string point_file;
  std::string dir;
  std::string title;
  double corners[8] = {};
};

bool parse_corners(const char* text, double (&corners)[8]) {
  char* p = const_cast<char*>(text);
  for (int i = 0; i < 8; ++i) {
    char* end = nullptr;
    corners[i] = std::strtod(p, &end);
    if (end == p) return false;
    p = end;
    if (*p == ',' || *p == ' ') ++p;
  }
  return *p == '\0';
}

bool parse_arguments(int argc, char** argv, Arguments& arguments) {
  if (argc != 6) return false;
  const std::string_view variant = argv[1];
  if (variant != "geo" && variant != "xy") return false;
  arguments.geographic = variant == "geo";
  arguments.point_file = argv[2];
  arguments.dir = argv[3];
  arguments.title = argv[4];
  return parse_corners(argv[5], arguments.corners);
}

// The records known before the points: an index header of zero bytes, to be written over
// when the counts are known, and the title and corner records.
void write_header_records(const Arguments& arguments, Output& out) {
  const std::size_t length = arguments.geographic ? 16 : 8;
  std::memset(out.index.next(kIndexLength), 0, kIndexLength);
  std::uint8_t* title = out.coordinates.next(length);
  std::memset(title, ' ', length);
  std::memcpy(title, arguments.title.data(), std::min(arguments.title.size(), length));
  for (int row = 0; row < 4; ++row) {
    const double first = arguments.corners[2 * row];
    const double second = arguments.corners[2 * row + 1];
    std::uint8_t* at = out.coordinates.next(length);
    if (arguments.geographic) {
      at = place(at, mapdb::encode_real8(first));
      place(at, mapdb::encode_real8(second));
    } else {
      at = place(at, mapdb::encode_real4(static_cast<float>(first)));
      place(at, mapdb::encode_real4(static_cast<float>(second)));
    }
  }
}

// Whole lines of the point file, or the numbers of a planar one.
void convert_text(bool geographic, const char* text, std::size_t n, PlanarStream& planar,
                  Output& out) {
  if (!geographic) {
    planar.numbers(text, text + n, out);
    return;
  }
  for (const char* end = text + n; text < end;) {
    const char* line_end = static_cast<const char*>(std::memchr(text, '\n', end - text));
    if (line_end == nullptr) line_end = end;
    std::string_view line(text, static_cast<std::size_t>(line_end - text));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    geographic_line(line, out);
    text = line_end + 1;
  }
}

// Reads the point file open on `in` block by block: whole lines are converted, and the start
// of a line cut by the end of a block waits in front of the next block.
void convert_point_file(const Arguments& arguments, int in, Output& out) {
  const auto buffer = std::make_unique<char[]>(2 * kBlock);
  PlanarStream planar;
  std::size_t kept = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer.get() + kept, kBlock);
    if (got < 0) fail("cannot read", arguments.point_file);
    if (got == 0) break;
    const std::size_t have = kept + static_cast<std::size_t>(got);
    const char* last = static_cast<const char*>(::memrchr(buffer.get(), '\n', have));
    const std::size_t whole =
        last == nullptr ? 0 : static_cast<std::size_t>(last - buffer.get()) + 1;
    convert_text(arguments.geographic, buffer.get(), whole, planar, out);
    kept = have - whole;
    std::memmove(buffer.get(), buffer.get() + whole, kept);
  }
  convert_text(arguments.geographic, buffer.get(), kept, planar, out);
  ::close(in);
}

// The index header with the counts, over the zero bytes at the start, then both files on
// stable storage.
void finish(Output& out) {
  std::uint8_t header[kIndexLength] = {};
  std::uint8_t* at = header;
  at = place(at, mapdb::encode_real4(static_cast<float>(out.points)));
  at = place(at, mapdb::encode_real4(5.0f));
  at = place(at, mapdb::encode_real4(static_cast<float>(out.points) + 5.0f));
  place(at, mapdb::encode_real4(out.last_identifier));
  out.index.put_at_start(header, sizeof header);
  out.index.finish();
  out.coordinates.finish();
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  if (!parse_arguments(argc, argv, arguments)) {
    std::fprintf(stderr, "usage: bench_limit geo|xy POINTFILE DIR TITLE \"X,Y X,Y X,Y X,Y\"\n");
    return 2;
  }
  const int in = ::open(arguments.point_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail("cannot open", arguments.point_file);
  Output out{BlockOutput(arguments.dir + "/LIMIT.NDX"), BlockOutput(arguments.dir + "/LIMIT.LSF")};
  write_header_records(arguments, out);
  convert_point_file(arguments, in, out);
  finish(out);
  return 0;
}
