// --fix against the truth: point lines generated with known coordinates in every form the
// repair takes (and the awkward ones technicians' exports hold), repaired, built with the
// real builder and read back. Every point the copy holds must be stored exactly as meant, to
// the last bit of its real, or its line must be listed as left; the copy must pass the check.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geo/point_line.h"
#include "mapdb/map_database_reader.h"
#include "points/point_check.h"
#include "points/point_file_fix.h"
#include "services/files/file_system.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace mapdb {
namespace {

using namespace mapdb::testing;

constexpr std::uint64_t kSecondMs = 1000;
constexpr std::uint64_t kMinuteMs = 60 * kSecondMs;
constexpr std::uint64_t kDegreeMs = 60 * kMinuteMs;

// An angle known exactly: milliseconds of arc and a hemisphere.
struct TrueAngle {
  std::uint64_t ms = 0;
  bool negative = false;
  std::uint64_t degrees() const { return ms / kDegreeMs; }
  std::uint64_t minutes() const { return ms % kDegreeMs / kMinuteMs; }
  std::uint64_t second_ms() const { return ms % kMinuteMs; }
  // What geomapdb stores for these degrees, minutes and seconds in the fixed columns.
  double stored() const {
    return dms_to_degrees(negative ? -1.0 : 1.0, static_cast<double>(degrees()),
                          static_cast<double>(minutes()),
                          static_cast<double>(second_ms()) / 1000.0);
  }
};

struct Generated {
  std::string line;
  double latitude;  // as the line means it, stored as an 8-byte real
  double longitude;
  const char* form;
  bool may_be_left = false;  // decimal degrees a last digit off: left, and said so
};

std::string format(const char* pattern, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

// Seconds as typed: without decimals where they are whole, else with three.
std::string seconds_text(std::uint64_t ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000);
  return format("%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000));
}

char letter(const TrueAngle& a, bool latitude) {
  return latitude ? (a.negative ? 'S' : 'N') : (a.negative ? 'W' : 'E');
}

// A lower-case letter, but for S: a lower-case s after seconds is their mark.
char lower(char c) {
  return c == 'S' ? c : static_cast<char>(c + 32);
}

std::string dms(const TrueAngle& a, const char* pattern) {
  return format(pattern, static_cast<unsigned long long>(a.degrees()),
                static_cast<unsigned long long>(a.minutes()), seconds_text(a.second_ms()).c_str());
}

std::string fixed_columns(unsigned id, const TrueAngle& lat, const TrueAngle& lon) {
  return format("%05u%02llu %02llu %06.3f%c%03llu %02llu %06.3f%c", id,
                static_cast<unsigned long long>(lat.degrees()),
                static_cast<unsigned long long>(lat.minutes()),
                static_cast<double>(lat.second_ms()) / 1000.0, letter(lat, true),
                static_cast<unsigned long long>(lon.degrees()),
                static_cast<unsigned long long>(lon.minutes()),
                static_cast<double>(lon.second_ms()) / 1000.0, letter(lon, false));
}

// Decimal degrees with six decimals, as GPS receivers log them: the angle they mean, rounded
// half up to whole milliseconds of arc as the fixed columns hold them.
struct DecimalAngle {
  std::uint64_t micro = 0;  // millionths of a degree
  bool negative = false;
  std::string text() const {
    return format("%s%llu.%06llu", negative ? "-" : "",
                  static_cast<unsigned long long>(micro / 1000000),
                  static_cast<unsigned long long>(micro % 1000000));
  }
  TrueAngle rounded() const { return {(micro * 36 + 5) / 10, negative}; }
  bool exact() const { return micro * 36 % 10 == 0; }
};

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  TrueAngle angle(bool latitude) {
    const std::uint64_t most = (latitude ? 90 : 180) * kDegreeMs;
    std::uint64_t ms = random_() % (most + 1);
    if (random_() % 4 == 0) ms -= ms % kSecondMs;  // whole seconds, often
    return {ms, random_() % 2 == 0};
  }

  DecimalAngle decimal(bool latitude) {
    return {random_() % ((latitude ? 90 : 180) * 1000000ull + 1), random_() % 2 == 0};
  }

  std::uint64_t pick(std::uint64_t n) { return random_() % n; }

 private:
  std::mt19937_64 random_;
};

Generated degrees_minutes_seconds(Generator& g, unsigned id, int form) {
  const TrueAngle lat = g.angle(true);
  const TrueAngle lon = g.angle(false);
  const char la = letter(lat, true);
  const char lo = letter(lon, false);
  const double a = lat.stored();
  const double b = lon.stored();
  switch (form) {
    case 0:
      return {fixed_columns(id, lat, lon), a, b, "fixed columns"};
    case 1:
      return {format("%u ", id) + dms(lat, "%llu %llu %s") + " " + la + " " +
                  dms(lon, "%llu %llu %s") + " " + lo,
              a, b, "blanks"};
    case 2:
      return {format("%05u\t", id) + dms(lat, "%llu\xC2\xB0%llu'%s\"") + la + "\t" +
                  dms(lon, "%llu\xC2\xB0%llu'%s\"") + lo,
              a, b, "marks and TABs"};
    case 3:
      return {
          format("%u,", id) + la + dms(lat, "%llu %llu %s") + "," + lo + dms(lon, "%llu %llu %s"),
          a, b, "leading letters"};
    case 4:
      return {format("%u ", id) + dms(lon, "%llu:%llu:%s") + lower(lo) + " " +
                  dms(lat, "%llu:%llu:%s") + lower(la),
              a, b, "longitude first, colons, lower case"};
    case 5:
      return {format("%u,\"", id) + dms(lat, "%llu\xC2\xB0%llu'%s\"\"") + la + "\",\"" +
                  dms(lon, "%llu\xC2\xB0%llu'%s\"\"") + lo + "\"",
              a, b, "quoted CSV cells"};
    case 6: {
      // Right-aligned in the fixed columns, as fixed-width exports write the identifier.
      const std::string line = fixed_columns(id, lat, lon);
      const std::size_t zeros = std::min<std::size_t>(line.find_first_not_of('0'), 4);
      return {std::string(zeros, ' ') + line.substr(zeros), a, b, "right-aligned identifier"};
    }
    case 7:
      return {format("%u ", id) + dms(lat, "%llu %llu %s") + " " + la + " " +
                  dms(lon, "%llu %llu %s") + " " + lo + format(",%u.%u", id % 900, id % 10),
              a, b, "trailing elevation"};
    case 8:
      return {format("%u ", id) + (lat.negative ? "-" : "+") + dms(lat, "%llu %llu %s") + " " +
                  (lon.negative ? "-" : "+") + dms(lon, "%llu %llu %s"),
              a, b, "signs"};
    default:
      return {format("%05u ", id) + dms(lat, "%llud%llum%ss") + la + " " +
                  dms(lon, "%llu\xC2\xB0%llu\xE2\x80\xB2%s\xE2\x80\xB3") + lo,
              a, b, "letter marks and primes"};
  }
}

// Typed with more decimals than the columns hold: seconds with five, or decimal minutes with
// five. The fixed line holds them rounded half up to milliseconds of arc.
Generated fine_decimals(Generator& g, unsigned id, bool minutes) {
  TrueAngle angles[2];
  bool exact[2];
  std::string texts[2];
  for (int k = 0; k < 2; ++k) {
    const bool latitude = k == 0;
    const TrueAngle whole = g.angle(latitude);
    const std::uint64_t most = (latitude ? 90 : 180) * kDegreeMs;
    // The digits after the last unit typed, in hundred-thousandths of it.
    const std::uint64_t unit = minutes ? kMinuteMs : kSecondMs;
    const std::uint64_t base = whole.ms - whole.ms % unit;
    const std::uint64_t fine = base + unit > most ? 0 : g.pick(100000);
    angles[k] = {(base * 100000 + fine * unit + 50000) / 100000, whole.negative};
    exact[k] = fine * unit % 100000 == 0;
    const auto d = static_cast<unsigned long long>(whole.degrees());
    const auto m = static_cast<unsigned long long>(whole.minutes());
    const auto f = static_cast<unsigned long long>(fine);
    texts[k] = minutes ? format("%llu %llu.%05llu", d, m, f)
                       : format("%llu %llu %llu.%05llu", d, m,
                                static_cast<unsigned long long>(whole.second_ms() / 1000), f);
    texts[k] += std::string(" ") + letter(whole, latitude);
  }
  Generated out{format("%u ", id) + texts[0] + " " + texts[1], angles[0].stored(),
                angles[1].stored(), minutes ? "decimal minutes" : "seconds with five decimals"};
  if (minutes) {
    // Exact decimal minutes mean the nearest 8-byte real, which the sum may miss by a digit.
    out.may_be_left = exact[0] || exact[1];
    for (int k = 0; k < 2; ++k) {
      if (!exact[k]) continue;
      (k == 0 ? out.latitude : out.longitude) = static_cast<double>(angles[k].ms) /
                                                static_cast<double>(kDegreeMs) *
                                                (angles[k].negative ? -1.0 : 1.0);
    }
  }
  return out;
}

Generated decimal_degrees(Generator& g, unsigned id, int form) {
  const DecimalAngle lat = g.decimal(true);
  const DecimalAngle lon = g.decimal(false);
  // Exact ones mean the nearest 8-byte real; the others their rounding to the columns.
  const double a = lat.exact() ? std::strtod(lat.text().c_str(), nullptr) : lat.rounded().stored();
  const double b = lon.exact() ? std::strtod(lon.text().c_str(), nullptr) : lon.rounded().stored();
  std::string text;
  switch (form) {
    case 0:
      text = format("%u,", id) + lat.text() + "," + lon.text();
      break;
    case 1: {
      std::string la = lat.text(), lo = lon.text();
      la[la.find('.')] = ',';
      lo[lo.find('.')] = ',';
      text = format("%u;", id) + la + ";" + lo;
      break;
    }
    default:
      text = format("%u ", id) + lat.text() + " " + lon.text() + " 312.5 2026-12-01";
      break;
  }
  Generated out{text, a, b, form == 1 ? "semicolons and decimal commas" : "decimal degrees"};
  out.may_be_left = lat.exact() || lon.exact();
  return out;
}

std::vector<Generated> generated_lines(unsigned count) {
  Generator g(20261230);
  std::vector<Generated> lines;
  for (unsigned k = 0; k < count; ++k) {
    const unsigned id = k + 1;  // each point found again by its identifier
    const std::uint64_t kind = g.pick(8);
    if (kind < 2) {
      lines.push_back(decimal_degrees(g, id, static_cast<int>(g.pick(3))));
    } else if (kind == 2) {
      lines.push_back(fine_decimals(g, id, g.pick(2) == 0));
    } else {
      lines.push_back(degrees_minutes_seconds(g, id, static_cast<int>(g.pick(10))));
    }
  }
  return lines;
}

TEST(FixDifferential, RepairedLinesBuildToTheirTrueCoordinates) {
  const std::vector<Generated> lines = generated_lines(3000);
  TempDir dir;
  std::string file;
  for (const Generated& g : lines) file += g.line + "\n";
  dir.write("loose.txt", file);

  FixOptions options;
  options.drop_extra_columns = true;
  std::string copy;
  std::map<std::uint64_t, FixedLine> listed;
  const FixSummary summary = fix_point_file(
      posix_file_system(), dir.file("loose.txt"), options,
      [&](std::string_view bytes) { copy.append(bytes); },
      [&](const FixedLine& line) { listed[line.line] = line; });
  ASSERT_EQ(summary.lines, lines.size());

  // Only decimal degrees that the builder's sum would store a last digit off may be left.
  std::string kept;
  std::istringstream copied(copy);
  std::string out_line;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    ASSERT_TRUE(std::getline(copied, out_line));
    out_line.pop_back();  // the CR
    const auto it = listed.find(k + 1);
    if (it != listed.end() && !it->second.changed) {
      EXPECT_TRUE(lines[k].may_be_left)
          << lines[k].form << ": " << lines[k].line << ": " << it->second.note;
      EXPECT_NE(it->second.note.find("a last digit off"), std::string::npos) << it->second.note;
      continue;
    }
    kept += out_line + "\r\n";
  }
  dir.write("pts.txt", kept);

  // The copy passes the check: no warning at all.
  PointCheckOptions check;
  const PointCheckSummary checked =
      check_point_file(posix_file_system(), dir.file("pts.txt"), check, nullptr);
  EXPECT_EQ(checked.warnings, 0u);

  const ProgramResult built =
      run_in(dir.path(), "geomapdb", "DB\nTEST\n1\n34,52,30,N,118,7,30,W\npts.txt\n7\nN\n");
  ASSERT_EQ(built.exit_code, 0) << built.output;
  MapDatabaseReader reader(posix_file_system(), dir.file("DB.NDX"), dir.file("DB.LSF"),
                           MapVariant::Geographic);
  PointEntry entry;
  std::size_t points = 0;
  while (reader.next_point(entry)) {
    ++points;
    const Generated& g = lines.at(static_cast<std::size_t>(entry.identifier) - 1);
    SCOPED_TRACE(std::string(g.form) + ": " + g.line);
    EXPECT_EQ(entry.latitude_or_x, g.latitude);
    EXPECT_EQ(entry.longitude_or_y, g.longitude);
  }
  EXPECT_EQ(points + (summary.left), lines.size());
  EXPECT_LT(summary.left, lines.size() / 100);  // a last digit off is rare
}

// Planar lines as spreadsheets save them: each number stored as the 4-byte real nearest to
// what was typed.
TEST(FixDifferential, PlanarLinesBuildToTheirTrueCoordinates) {
  Generator g(7);
  TempDir dir;
  std::string file;
  std::vector<std::pair<float, float>> meant;
  for (unsigned k = 1; k <= 500; ++k) {
    const unsigned long long x = g.pick(10000000), y = g.pick(10000000);
    const std::string xs = format("%llu.%02llu", x / 100, x % 100);
    const std::string ys = format("%llu.%02llu", y / 100, y % 100);
    meant.emplace_back(std::strtof(xs.c_str(), nullptr), std::strtof(ys.c_str(), nullptr));
    std::string xc = xs, yc = ys;
    xc[xc.find('.')] = ',';
    yc[yc.find('.')] = ',';
    switch (g.pick(4)) {
      case 0:
        file += format("%u\t", k) + xs + "\t" + ys + "\r\n";
        break;
      case 1:
        file += format("%u;", k) + xc + ";" + yc + "\r\n";
        break;
      case 2:
        file += format("\"%u\",\"", k) + xs + "\",\"" + ys + "\"\r\n";
        break;
      default:
        file += format("%u ", k) + xs + " " + ys + " 12.5\r\n";
        break;
    }
  }
  file += "\r\n";
  dir.write("loose.txt", file);
  FixOptions options;
  options.variant = MapVariant::Planar;
  options.drop_extra_columns = true;
  options.tolerance = 1.0;  // the 4-byte real keeps these to centimetres
  std::string copy;
  std::uint64_t left = 0;
  fix_point_file(
      posix_file_system(), dir.file("loose.txt"), options,
      [&](std::string_view bytes) { copy.append(bytes); },
      [&](const FixedLine& line) { left += line.changed ? 0 : 1; });
  EXPECT_EQ(left, 0u);
  dir.write("pts.txt", copy);
  PointCheckOptions check;
  check.variant = MapVariant::Planar;
  check.tolerance = 1.0;
  EXPECT_EQ(check_point_file(posix_file_system(), dir.file("pts.txt"), check, nullptr).warnings,
            0u);
  const ProgramResult built = run_in(dir.path(), "xymapdb", "DB\nPLAN\n1\n100,50\npts.txt\n3\nN\n");
  ASSERT_EQ(built.exit_code, 0) << built.output;
  MapDatabaseReader reader(posix_file_system(), dir.file("DB.NDX"), dir.file("DB.LSF"),
                           MapVariant::Planar);
  PointEntry entry;
  for (unsigned k = 1; k <= meant.size(); ++k) {
    ASSERT_TRUE(reader.next_point(entry));
    EXPECT_EQ(entry.identifier, static_cast<float>(k));
    EXPECT_EQ(entry.latitude_or_x, meant[k - 1].first) << k;
    EXPECT_EQ(entry.longitude_or_y, meant[k - 1].second) << k;
  }
  EXPECT_FALSE(reader.next_point(entry));
}

}  // namespace
}  // namespace mapdb
