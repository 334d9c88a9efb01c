#pragma once
// File bytes as the tests write them: hexadecimal pairs separated by blanks ("00 00 20 83"),
// or a list of byte values.

#include <cstddef>
#include <initializer_list>
#include <string>

namespace mapdb::testing {

// The bytes the pairs spell; blanks between pairs are ignored: hex("00 00  20 83").
std::string hex(const std::string& pairs);
// The pairs that spell the bytes, one blank between them: the reverse of hex.
std::string hex_bytes(const std::string& bytes);
// One fixed-length record (1-based) of a file's contents, as hex_bytes, or "<missing>" when the
// contents end before it.
std::string record_hex(const std::string& contents, std::size_t record_length, std::size_t n);
// The bytes of the values (0 to 255): bytes_of({0, 0, 0x20, 0x83}).
std::string bytes_of(std::initializer_list<int> values);

}  // namespace mapdb::testing
