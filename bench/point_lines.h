#pragma once
// Seeded point lines for the benchmarks: the same seed gives the same bytes on every machine
// (a fixed generator and plain integer arithmetic, no library distributions).

#include <cstdint>
#include <cstdio>
#include <string>

namespace mapdb::bench {

// splitmix64: small, fast and fully defined by its seed.
class SeededNumbers {
 public:
  explicit SeededNumbers(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number in [0, bound).
  unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }

 private:
  std::uint64_t state_;
};

// The k-th geographic point line (k from 0), without its line end: identifier in columns 1-5
// (cycling through five digits), then latitude DD MM SS.sss and N or S in columns 6-18, and
// longitude DDD MM SS.sss and E or W in columns 19-32.
inline void append_geo_line(std::string& out, std::uint64_t k, SeededNumbers& numbers) {
  // Drawn one by one: the language leaves the order of evaluating arguments open.
  unsigned v[10];
  const unsigned bounds[10] = {90, 60, 60, 1000, 2, 180, 60, 60, 1000, 2};
  for (int i = 0; i < 10; ++i) v[i] = numbers.below(bounds[i]);
  char line[40];
  const int n = std::snprintf(line, sizeof line, "%05u%02u %02u %02u.%03u%c%03u %02u %02u.%03u%c",
                              static_cast<unsigned>(k % 100000), v[0], v[1], v[2], v[3],
                              v[4] ? 'N' : 'S', v[5], v[6], v[7], v[8], v[9] ? 'E' : 'W');
  out.append(line, static_cast<std::size_t>(n));
}

// The k-th planar point line (k from 0), without its line end: "id,X,Y" with the identifier
// k + 1 and X, Y of up to seven digits before and two after the point.
inline void append_xy_line(std::string& out, std::uint64_t k, SeededNumbers& numbers) {
  const unsigned x = numbers.below(1000000);
  const unsigned x_cents = numbers.below(100);
  const unsigned y = numbers.below(5000000);
  const unsigned y_cents = numbers.below(100);
  char line[48];
  const int n = std::snprintf(line, sizeof line, "%llu,%u.%02u,%u.%02u",
                              static_cast<unsigned long long>(k + 1), x, x_cents, y, y_cents);
  out.append(line, static_cast<std::size_t>(n));
}

}  // namespace mapdb::bench
