/*
 * Converts between raw bytes and hexadecimal text, and cuts one record out of a file's contents on
 * the way.
 */
#include "tests/support/hex_bytes.h"

#include <cstdio>
#include <cstdlib>

namespace mapdb::testing {

std::string hex(const std::string& pairs) {
  std::string bytes;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i] == ' ') continue;
    bytes.push_back(static_cast<char>(std::strtoul(pairs.substr(i, 2).c_str(), nullptr, 16)));
    // Together with the loop's own step this moves past both digits of a pair.
    ++i;
  }
  return bytes;
}

std::string hex_bytes(const std::string& bytes) {
  std::string text;
  char buffer[4];
  // Unsigned, or a byte such as 0x83 could be sign-extended and print as more than two digits.
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X", c);
    if (!text.empty()) text += ' ';
    text += buffer;
  }
  return text;
}

std::string record_hex(const std::string& contents, std::size_t record_length, std::size_t n) {
  // Record 2 of length 20 starts at byte 20. A last record cut short comes back shorter.
  const std::size_t start = (n - 1) * record_length;
  if (start >= contents.size()) return "<missing>";
  return hex_bytes(contents.substr(start, record_length));
}

std::string bytes_of(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) bytes += static_cast<char>(value);
  return bytes;
}

}  // namespace mapdb::testing
