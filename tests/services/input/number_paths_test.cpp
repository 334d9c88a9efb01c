// The common-form path of the number grammar against the general scanner: the same value
// (to the bit), the same integer flag, the same length and the same error for every text, in
// a string and in a file read item by item.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "services/errors/runtime_error.h"
#include "services/files/channels.h"
#include "services/input/number_grammar.h"
#include "services/input/text_input.h"
#include "tests/support/memory_file_system.h"

namespace mapdb {
namespace {

// What a scan gives, error included, comparable to the bit.
struct Outcome {
  std::uint64_t bits = 0;
  bool plain = false;
  std::size_t length = 0;
  int error = 0;
  bool operator==(const Outcome&) const = default;
};

template <typename Scan>
Outcome outcome_of(Scan scan) {
  Outcome o;
  try {
    const ScannedNumber n = scan();
    o.bits = std::bit_cast<std::uint64_t>(n.value);
    o.plain = n.plain_integer;
    o.length = n.length;
  } catch (const RuntimeError& e) {
    o.error = e.number();
  }
  return o;
}

std::string describe(const Outcome& o) {
  char text[96];
  std::snprintf(text, sizeof text, "%a plain %d length %zu error %d", std::bit_cast<double>(o.bits),
                o.plain, o.length, o.error);
  return text;
}

// Both paths on one text, and the common scanner alone on it: where it accepts, the general
// scanner gives the same for the characters it took.
void expect_same_paths(const std::string& text) {
  const Outcome general = outcome_of([&] { return scan_number_in_full(text); });
  const Outcome whole = outcome_of([&] { return scan_number(text); });
  ASSERT_EQ(whole, general) << "'" << text << "': " << describe(whole) << " against "
                            << describe(general);
  ScannedNumber common;
  const char* stop = nullptr;
  const Outcome taken = outcome_of([&] {
    stop = scan_common_number(text.data(), text.data() + text.size(), common);
    return common;
  });
  if (stop == nullptr && taken.error == 0) return;
  const std::size_t length = stop != nullptr ? static_cast<std::size_t>(stop - text.data()) : 0;
  const std::string prefix = stop != nullptr ? text.substr(0, length) : text;
  const Outcome reference = outcome_of([&] { return scan_number_in_full(prefix); });
  if (taken.error != 0) {
    // An error of the common path is the general path's error for the same characters.
    ASSERT_EQ(taken.error, reference.error) << "'" << text << "'";
    return;
  }
  ASSERT_EQ(taken, reference) << "'" << text << "' common " << describe(taken);
}

// Texts at the edges of the grammar and of the rounding.
std::vector<std::string> awkward_numbers() {
  std::vector<std::string> t = {
      "",
      " ",
      "-",
      "+",
      ".",
      "-.",
      "+.5",
      "5.",
      ".5",
      "0",
      "-0",
      "-0.0",
      "00012",
      "0.000",
      "1 2",
      " 12",
      "12 ",
      "- 5",
      "1\t2",
      "1\r\n2",
      "12abc",
      "1.2.3",
      "1e",
      "1e+",
      "1E-",
      "1E5",
      "1e-5",
      "1D3",
      "1d-3",
      "25d-1",
      "1E5E",
      "1e5.3",
      "E5",
      ".E5",
      "1E0400",
      "1E9999",
      "1E10000",
      "1E-9999",
      "1E-400",
      "-1E-400",
      "1E308",
      "1.7976931348623157E308",
      "1.7976931348623158E308",
      "1.7976931348623159E308",
      "4.9E-324",
      "2.4703282292062327E-324",
      "2.4703282292062328E-324",
      "5#",
      "5!",
      "5%",
      "5&",
      "2.5%",
      "2.5&",
      "1E3&",
      "40000%",
      "&HFFFF",
      "&H10000",
      "&h7fff",
      "&O777",
      "&777",
      "&78",
      "&H",
      "&",
      "1&H1",
      "1#2",
      // 18 and 19 significant digits, leading zeros that do not count, digits past the 18th.
      "123456789012345678",
      "1234567890123456789",
      "12345678901234567890",
      "0.123456789012345678",
      "0.1234567890123456789",
      "000000000000000000001234567890123456789",
      "123456789012345678.9",
      "1234567890123456789.5",
      "9999999999999999999",
      "999999999999999999",
      "0.000000000000000000000000001",
      "1.00000000000000000000000001",
      // Halfway cases of the 8-byte rounding: 2^53 + 1 and 2^53 + 3, and their scaled forms.
      "9007199254740993",
      "9007199254740995",
      "9007199254740993.0",
      "9.007199254740993E15",
      "0.9007199254740993D16",
      "900719925474099.3D1",
      "1.00000000000000011102230246251565",
      "1.0000000000000001110223024625156",
      "1.0000000000000002220446049250313",
      // Halfway cases of the 4-byte rounding: 2^24 + 1, 2^24 + 3, and 1 + 2^-24.
      "16777217",
      "16777219",
      "1.000000059604644775390625",
      "1.00000005960464477",
      "3.4028235677973366E38",
      "3.4028235677973367E38",
      "340282356779733661637539395458142568448",
  };
  return t;
}

TEST(NumberPaths, AwkwardNumbersGiveTheSameOnBothPaths) {
  for (const std::string& text : awkward_numbers()) {
    expect_same_paths(text);
    expect_same_paths("-" + text);
    expect_same_paths(text + ",");
    expect_same_paths(text + " 7");
  }
}

#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr int kRandomTexts = 1'000'000;
#else
constexpr int kRandomTexts = 50'000;  // the sanitizers' Debug build is far slower
#endif

// Random texts: mostly numbers of the common forms with 1 to 21 digits, mixed with every
// character the grammar treats specially.
std::string random_text(std::mt19937_64& random) {
  static const char kAlphabet[] = "0123456789.+-eEdD &hHoO#!%\t\r\n,x";
  std::string text;
  switch (random() % 4) {
    case 0: {
      const int length = static_cast<int>(random() % 12);
      for (int i = 0; i < length; ++i) text += kAlphabet[random() % (sizeof kAlphabet - 1)];
      break;
    }
    default: {
      if (random() % 4 == 0) text += random() % 2 ? '-' : '+';
      const int digits = 1 + static_cast<int>(random() % 21);
      const int point = static_cast<int>(random() % (digits + 2));
      for (int i = 0; i < digits; ++i) {
        if (i == point) text += '.';
        text += static_cast<char>('0' + (i == 0 && random() % 3 == 0 ? 0 : random() % 10));
      }
      if (random() % 3 == 0) {
        text += "eEdD"[random() % 4];
        if (random() % 2) text += random() % 2 ? '-' : '+';
        const int exponent_digits = static_cast<int>(random() % 6);
        for (int i = 0; i < exponent_digits; ++i) text += static_cast<char>('0' + random() % 10);
      }
      if (random() % 8 == 0) text += kAlphabet[random() % (sizeof kAlphabet - 1)];
      break;
    }
  }
  return text;
}

TEST(NumberPaths, RandomTextsGiveTheSameOnBothPaths) {
  std::mt19937_64 random(7);
  for (int i = 0; i < kRandomTexts; ++i) expect_same_paths(random_text(random));
}

// The decimal midpoints between neighbouring 8-byte and 4-byte reals, written with 17 to 20
// significant digits: the values whose rounding is closest to a tie.
TEST(NumberPaths, MidpointsOfBothRealSizesGiveTheSameOnBothPaths) {
  std::mt19937_64 random(11);
  for (int i = 0; i < kRandomTexts / 10; ++i) {
    const double d = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52,
                                static_cast<int>(random() % 200) - 100);
    const long double mid =
        (static_cast<long double>(d) + static_cast<long double>(std::nextafter(d, 2 * d + 1))) / 2;
    const float f = static_cast<float>(d);
    const double fmid =
        (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 2 * f + 1))) / 2;
    for (int digits = 17; digits <= 20; ++digits) {
      char text[64];
      std::snprintf(text, sizeof text, "%.*Le", digits - 1, mid);
      expect_same_paths(text);
      std::snprintf(text, sizeof text, "%.*e", digits - 1, fmid);
      expect_same_paths(text);
    }
  }
}

// A file read item by item through blocks, where the common paths take most items, and
// through reads of one byte, where the block never holds a whole item and every item goes
// the general way: the same values, errors, end tests and offsets.
struct Reading {
  std::vector<std::string> steps;
  bool operator==(const Reading&) const = default;
};

Reading read_through(const std::string& bytes, const EntryForm& form, std::size_t read_limit) {
  testing::MemoryFileSystem files;
  files.limit_reads(read_limit);
  files.put("POINTS", bytes);
  Channels channels;
  open_text_input(channels, files, "POINTS", 1);
  TextInput& input = text_input_on(channels, 1);
  Reading reading;
  std::vector<ItemValue> values;
  for (std::size_t reads = 0; reads <= bytes.size() + 1; ++reads) {
    std::string step =
        "end " + std::to_string(input.at_end()) + " at " + std::to_string(input.offset()) + ":";
    try {
      input.read_items(form, values);
      for (const ItemValue& v : values) {
        if (const auto* s = std::get_if<std::string>(&v)) {
          step += " '" + *s + "'";
        } else if (const auto* d = std::get_if<double>(&v)) {
          step += " " + std::to_string(std::bit_cast<std::uint64_t>(*d));
        } else if (const auto* f = std::get_if<float>(&v)) {
          step += " " + std::to_string(std::bit_cast<std::uint32_t>(*f));
        } else {
          step += " " + std::to_string(std::get<std::int16_t>(v));
        }
      }
    } catch (const RuntimeError& e) {
      step += " error " + std::to_string(e.number());
      if (e.number() == err::kInputPastEnd) {
        reading.steps.push_back(step);
        break;
      }
    }
    reading.steps.push_back(step);
  }
  channels.close_channels();
  return reading;
}

std::string random_file(std::mt19937_64& random) {
  static const char* const kPieces[] = {",",  " ",    "\t", "\r\n", "\n",   "\r", "\"",
                                        "\0", "\x1A", "  ", "x",    "&H1F", "1%", "1E999"};
  std::string bytes;
  const int pieces = static_cast<int>(random() % 12);
  for (int i = 0; i < pieces; ++i) {
    if (random() % 2) {
      bytes += random_text(random);
    } else {
      const char* piece = kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
      bytes += piece[0] == '\0' ? std::string(1, '\0') : std::string(piece);
    }
  }
  return bytes;
}

TEST(NumberPaths, FileItemsGiveTheSameThroughBlocksAndThroughSingleBytes) {
  const std::vector<EntryForm> forms{{ItemKind::Real8},
                                     {ItemKind::Real4, ItemKind::Real4, ItemKind::Real4},
                                     {ItemKind::Integer16, ItemKind::Text, ItemKind::Real8},
                                     {ItemKind::Text}};
  std::mt19937_64 random(5);
  for (int i = 0; i < kRandomTexts / 50; ++i) {
    const std::string bytes = random_file(random);
    for (const EntryForm& form : forms) {
      ASSERT_EQ(read_through(bytes, form, 1 << 20).steps, read_through(bytes, form, 1).steps)
          << "file of " << bytes.size() << " bytes, case " << i;
    }
  }
}

// Lines of three numbers as a planar point file holds them, a few of them spoilt, read three
// Real8 items at a time: once with take_plain_decimals first, once item by item. The same
// values, errors, end tests and offsets.
Reading read_triples(const std::string& bytes, bool plain_first) {
  testing::MemoryFileSystem files;
  files.put("POINTS", bytes);
  Channels channels;
  open_text_input(channels, files, "POINTS", 1);
  TextInput& input = text_input_on(channels, 1);
  Reading reading;
  for (std::size_t reads = 0; reads <= bytes.size() + 1; ++reads) {
    std::string step =
        "end " + std::to_string(input.at_end()) + " at " + std::to_string(input.offset()) + ":";
    double values[3] = {};
    try {
      if (!plain_first || !input.take_plain_decimals(values, 3)) {
        for (double& v : values) v = input.read_real8();
      }
      for (double v : values) step += " " + std::to_string(std::bit_cast<std::uint64_t>(v));
    } catch (const RuntimeError& e) {
      step += " error " + std::to_string(e.number());
      if (e.number() == err::kInputPastEnd) {
        reading.steps.push_back(step);
        break;
      }
    }
    reading.steps.push_back(step);
  }
  channels.close_channels();
  return reading;
}

TEST(NumberPaths, PlainDecimalTriplesGiveTheSameAsItemByItem) {
  static const char* const kOdd[] = {
      " ", "\t", "\r", "\n", "\r\n", ",", ".", "-", "E3", "\x1A", "#", "x", "1234567890123456789",
      ""};
  std::mt19937_64 random(11);
  auto number = [&] {
    std::string n = std::to_string(random() % 10000000);
    if (random() % 4 != 0) n += "." + std::to_string(random() % 100);
    if (random() % 16 == 0) n = random() % 2 ? "." + n : n + ".";
    if (random() % 32 == 0) n = random() % 2 ? "123456789012345678" : "1234567890.123456789";
    return n;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string bytes;
    const int lines = static_cast<int>(random() % 6);
    for (int line = 0; line < lines; ++line) {
      bytes += number() + "," + number() + "," + number() + (random() % 2 ? "\r\n" : "\n");
    }
    for (int spoilt = static_cast<int>(random() % 3); spoilt > 0 && !bytes.empty(); --spoilt) {
      bytes.insert(random() % bytes.size(), kOdd[random() % (sizeof kOdd / sizeof kOdd[0])]);
    }
    if (random() % 4 == 0 && !bytes.empty()) bytes.pop_back();
    ASSERT_EQ(read_triples(bytes, true), read_triples(bytes, false)) << "case " << i;
  }
}

}  // namespace
}  // namespace mapdb
