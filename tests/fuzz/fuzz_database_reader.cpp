// Arbitrary bytes as a map data base: the first byte picks the variant and either the reader
// itself or one output of the whole program, the next two split the rest into the index file
// and the coordinate file. The reader and every format must come through without a crash, a
// hang or an error but the reader's own, and what the reader reports must agree with what it
// read. Each input is read once (twice for a picture): the fuzzer varies the first byte as
// freely as the rest, so every reading meets every kind of file.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dump/dump_run.h"
#include "mapdb/map_database_reader.h"
#include "tests/support/memory_file_system.h"

namespace {

using namespace mapdb;

void check(bool condition) {
  if (!condition) std::abort();
}

// One file system for the whole run: the two files live in memory.
testing::MemoryFileSystem files;

void read_all(const std::string& name, std::optional<MapVariant> variant, std::size_t index_size,
              std::size_t coordinate_size) {
  std::uint64_t problems = 0;
  bool missing = false;
  try {
    MapDatabaseReader reader(files, name + ".NDX", name + ".LSF", variant,
                             [&](const Finding& finding) {
                               if (finding.kind != FindingKind::LeftOver) ++problems;
                               if (finding.kind == FindingKind::Missing) missing = true;
                             });
    check(!variant || reader.variant() == *variant);
    for (const auto& [a, b] : reader.corners()) check(std::isfinite(a) && std::isfinite(b));
    PointEntry point;
    std::uint64_t points = 0;
    while (reader.next_point(point)) {
      ++points;
      check(point.ordinal == points);
      check(std::isfinite(point.latitude_or_x) && std::isfinite(point.longitude_or_y));
      check(points < index_size / 20);  // every point has an index record after the header
    }
    reader.finish();
    check(reader.index_length() == index_size);
    check(reader.coordinate_length() == coordinate_size);
    check(reader.problem_count() == problems);
    check(reader.complete() == !missing);
    if (reader.points_readable()) {
      check(static_cast<double>(points) <= reader.header().point_count);
    } else {
      check(points == 0 && problems > 0);
    }
  } catch (const DatabaseReadError& e) {
    // Regular files always open and read.
    check(e.failure() != ReadFailure::FileError);
  }
}

}  // namespace

// Allocations are many and small here: recording a stack for each costs more than the reading
// itself. A finding is reproduced with its input, under ASAN_OPTIONS that ask for the stacks.
extern "C" const char* __asan_default_options() {
  return "malloc_context_size=0";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t mode = data[0];
  const std::size_t rest = size - 3;
  const std::size_t index_size = (data[1] | (std::size_t{data[2]} << 8)) % (rest + 1);
  const std::string name = "db";
  const char* bytes = reinterpret_cast<const char*>(data) + 3;
  files.put(name + ".NDX", std::string_view(bytes, index_size));
  files.put(name + ".LSF", std::string_view(bytes + index_size, rest - index_size));

  static const std::optional<MapVariant> kVariants[3] = {std::nullopt, MapVariant::Geographic,
                                                         MapVariant::Planar};
  const std::optional<MapVariant> variant = kVariants[mode % 3];
  const unsigned output = (mode / 3) % 6;
  if (output == 5) {
    read_all(name, variant, index_size, rest - index_size);
    return 0;
  }

  // The whole program, in one of its outputs; the arguments and the streams are kept from
  // input to input.
  static const char* const kOutputs[5] = {"--check", "--format=text", "--format=csv",
                                          "--format=geojson", "--format=svg"};
  static std::vector<std::string> arguments;
  arguments.assign({kOutputs[output], name});
  if (variant) arguments.push_back(*variant == MapVariant::Geographic ? "--geo" : "--xy");
  static std::ostringstream out;
  static std::ostringstream err;
  out.str({});
  err.str({});
  out.clear();
  err.clear();
  const int status = run_mapdbdump(arguments, files, out, err);
  check(status >= 0 && status <= 2);
  check(status == 0 || !err.view().empty() || output == 0);
  // Only numbers and names in the rows: none may be a NaN or an infinity.
  if (output == 2) {
    check(out.view().find("nan") == std::string::npos &&
          out.view().find("inf") == std::string::npos);
  }
  return 0;
}
