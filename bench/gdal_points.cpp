// Times the points layer of the MapDB driver on a data base: GetExtent (one scan of the
// coordinate file) and a GetNextFeature loop over every point, the medians of some rounds.
// Not part of the test suite.
//
//   GDAL_DRIVER_PATH=build/gdalplugins build/bin/bench_gdal_points NAME.NDX [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gdal_priv.h"
#include "ogrsf_frmts.h"

namespace {

// The fastest round tells the cost best on a busy machine; the median is shown beside it.
double fastest(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename Action>
double seconds(Action action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_gdal_points NAME.NDX [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  GDALAllRegister();
  auto* dataset = GDALDataset::Open(argv[1], GDAL_OF_VECTOR | GDAL_OF_READONLY);
  if (dataset == nullptr) return 1;
  OGRLayer* points = dataset->GetLayerByName("points");
  if (points == nullptr) return 1;

  std::vector<double> extent_times;
  std::vector<double> read_times;
  OGREnvelope extent;
  GIntBig count = 0;
  for (int round = 0; round < rounds; ++round) {
    OGRErr status = OGRERR_NONE;
    extent_times.push_back(seconds([&] { status = points->GetExtent(&extent, TRUE); }));
    if (status != OGRERR_NONE) return 1;
    read_times.push_back(seconds([&] {
      count = 0;
      points->ResetReading();
      while (OGRFeature* feature = points->GetNextFeature()) {
        ++count;
        OGRFeature::DestroyFeature(feature);
      }
    }));
  }
  const double read = fastest(read_times);
  std::printf("points %lld, extent %.17g %.17g %.17g %.17g\n", static_cast<long long>(count),
              extent.MinX, extent.MinY, extent.MaxX, extent.MaxY);
  std::printf("GetExtent: %.4f s fastest, %.4f s median of %d\n", fastest(extent_times),
              median(extent_times), rounds);
  std::printf("GetNextFeature: %.4f s fastest (%.2f million features a second), %.4f s median\n",
              read, static_cast<double>(count) / read / 1e6, median(read_times));
  GDALClose(dataset);
  return 0;
}
