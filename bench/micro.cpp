// Micro-benchmarks of the per-point work of the builders: the number grammar, the item reads
// of one point from a point file, the file real encodings and the conversion of one
// geographic point line; and the point writes of a fill.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/point_lines.h"
#include "geo/point_line.h"
#include "mapdb/database_name.h"
#include "mapdb/file_real.h"
#include "mapdb/fill_session.h"
#include "services/files/channels.h"
#include "services/files/file.h"
#include "services/files/file_system.h"
#include "services/input/number_grammar.h"
#include "services/input/text_input.h"
#include "services/input/text_services.h"
#include "xy/planar_point.h"

namespace mapdb::bench {
namespace {

// Numbers as they stand in point files: identifiers, degrees, minutes, seconds, planar
// coordinates.
constexpr std::array<std::string_view, 6> kNumbers = {"7",      "118",       "07",
                                                      "30.125", "512345.25", "-2.25"};

void BM_ScanNumber(benchmark::State& state) {
  const std::string_view text = kNumbers[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(text));
  for (auto _ : state) {
    benchmark::DoNotOptimize(scan_number(text));
  }
}
BENCHMARK(BM_ScanNumber)->DenseRange(0, kNumbers.size() - 1);

void BM_TextToNumber(benchmark::State& state) {
  const std::string_view text = kNumbers[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(text));
  for (auto _ : state) {
    benchmark::DoNotOptimize(text_to_number(text));
  }
}
BENCHMARK(BM_TextToNumber)->DenseRange(0, kNumbers.size() - 1);

// A temporary point file, small enough to stay in the page cache, removed at the end.
class PointFile {
 public:
  PointFile(bool geo, std::uint64_t lines) {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/bench_micro_XXXXXX";
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) std::abort();
    SeededNumbers numbers(42);
    std::string text;
    for (std::uint64_t k = 0; k < lines; ++k) {
      if (geo) {
        append_geo_line(text, k, numbers);
      } else {
        append_xy_line(text, k, numbers);
      }
      text += "\r\n";
    }
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
  }
  ~PointFile() { ::unlink(path_.c_str()); }
  PointFile(const PointFile&) = delete;
  PointFile& operator=(const PointFile&) = delete;

  // The file opened for item reads, from its start.
  std::unique_ptr<TextInput> open() const {
    return std::make_unique<TextInput>(File::open_input(posix_file_system(), path_));
  }

 private:
  std::string path_;
};

constexpr std::uint64_t kFileLines = 65536;

// One point per iteration, as the point loop reads it: the end test, then the item read.
// Reaching the end of the file, it is opened again with the clock stopped.
template <typename ReadOne>
void read_points(benchmark::State& state, bool geo, ReadOne read_one) {
  const PointFile file(geo, kFileLines);
  std::unique_ptr<TextInput> input = file.open();
  for (auto _ : state) {
    if (input->at_end() < 0) {
      state.PauseTiming();
      input = file.open();
      state.ResumeTiming();
    }
    read_one(*input);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadGeoLineItem(benchmark::State& state) {
  const EntryForm form{ItemKind::Text};
  std::vector<ItemValue> values;
  read_points(state, true, [&](TextInput& input) {
    input.read_items(form, values);
    benchmark::DoNotOptimize(values.data());
  });
}
BENCHMARK(BM_ReadGeoLineItem);

void BM_ReadPlanarPointItems(benchmark::State& state) {
  const EntryForm form{ItemKind::Real4, ItemKind::Real4, ItemKind::Real4};
  std::vector<ItemValue> values;
  read_points(state, false, [&](TextInput& input) {
    input.read_items(form, values);
    benchmark::DoNotOptimize(values.data());
  });
}
BENCHMARK(BM_ReadPlanarPointItems);

void BM_EncodeReal4(benchmark::State& state) {
  std::array<float, 256> values{};
  SeededNumbers numbers(4);
  for (float& v : values) v = static_cast<float>(numbers.below(10000000)) / 100.0f;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(encode_real4(values[i++ & 255]));
  }
}
BENCHMARK(BM_EncodeReal4);

void BM_EncodeReal8(benchmark::State& state) {
  std::array<double, 256> values{};
  SeededNumbers numbers(8);
  for (double& v : values) v = static_cast<double>(numbers.below(180000000)) / 1e6 - 90.0;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(encode_real8(values[i++ & 255]));
  }
}
BENCHMARK(BM_EncodeReal8);

// The conversion of one point line, as the geographic builder makes it: the identifier check,
// the fields cut from their columns, the hemisphere letters and the sums of degrees, minutes
// and seconds.
void BM_ConvertGeoLine(benchmark::State& state) {
  std::vector<std::string> lines;
  SeededNumbers numbers(7);
  for (std::uint64_t k = 0; k < 256; ++k) {
    lines.emplace_back();
    append_geo_line(lines.back(), k, numbers);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(convert_point_line(lines[i++ & 255]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertGeoLine);

void BM_DmsToDegrees(benchmark::State& state) {
  double seconds = 30.125;
  for (auto _ : state) {
    benchmark::DoNotOptimize(seconds);
    benchmark::DoNotOptimize(dms_to_degrees(-1.0, 118.0, 7.0, seconds));
  }
}
BENCHMARK(BM_DmsToDegrees);

// The builders' own point reads: the item read and the conversion of each point format.
void BM_GeographicReadPoint(benchmark::State& state) {
  read_points(state, true, [](TextInput& input) {
    benchmark::DoNotOptimize(convert_point_line(input.read_text(kLastPointLineColumn)));
  });
}
BENCHMARK(BM_GeographicReadPoint);

void BM_PlanarReadPoint(benchmark::State& state) {
  PlanarReading point;
  read_points(state, false, [&](TextInput& input) {
    read_planar_point(input, point);
    benchmark::DoNotOptimize(point);
  });
}
BENCHMARK(BM_PlanarReadPoint);

// A file system that takes every write and keeps nothing: the point writes without the disk.
class DiscardingFileSystem final : public FileSystem {
 public:
  int open(const std::string&, OpenMode) override { return 3; }
  std::size_t read(int, void*, std::size_t) override { return 0; }
  std::size_t write_at(int, const void*, std::size_t n, std::uint64_t) override { return n; }
  void sync(int) override {}
  void close(int) override {}
  bool is_directory(int) override { return false; }
  bool directory_exists(const std::string&) override { return true; }
};

// One point per iteration through the session of a fill: its coordinate and index records
// gathered, every 1 MiB written out with a header. A data base is finished and a new one
// started, with the clock stopped, long before its record numbers run out.
void append_points(benchmark::State& state, MapVariant variant) {
  DiscardingFileSystem files;
  Channels channels;
  FillSession fill(channels, files, variant);
  const DatabaseName names{"BENCH", "BENCH.NDX", "BENCH.LSF"};
  const std::string title(title_length(variant), ' ');
  const CornerTable corners{};
  constexpr std::uint64_t kPointsPerDataBase = 10000000;
  std::uint64_t points = kPointsPerDataBase;
  double a = 34.875;
  double b = -118.125;
  for (auto _ : state) {
    if (points == kPointsPerDataBase) {
      state.PauseTiming();
      fill.open(names);
      fill.start(title, corners);
      points = 0;
      state.ResumeTiming();
    }
    fill.append_point(a, b, 1.0f, static_cast<float>(points % 100000));
    a += 0.25;
    b -= 0.125;
    ++points;
  }
  fill.finish();
  state.SetItemsProcessed(state.iterations());
}

void BM_AppendGeographicPoint(benchmark::State& state) {
  append_points(state, MapVariant::Geographic);
}
BENCHMARK(BM_AppendGeographicPoint);

void BM_AppendPlanarPoint(benchmark::State& state) {
  append_points(state, MapVariant::Planar);
}
BENCHMARK(BM_AppendPlanarPoint);

}  // namespace
}  // namespace mapdb::bench

BENCHMARK_MAIN();
