#pragma once
// Expected record bytes of the end-to-end tests, written out by hand as hexadecimal pairs.

#include <initializer_list>
#include <string>

namespace mapdb::testing {

// 4-byte file reals of small whole numbers.
inline const std::string k0 = "00 00 00 00";
inline const std::string k1 = "00 00 00 81";
inline const std::string k2 = "00 00 00 82";
inline const std::string k3 = "00 00 40 82";
inline const std::string k4 = "00 00 00 83";
inline const std::string k5 = "00 00 20 83";
inline const std::string k6 = "00 00 40 83";
inline const std::string k7 = "00 00 60 83";
inline const std::string k8 = "00 00 00 84";
inline const std::string k9 = "00 00 10 84";
inline const std::string k10 = "00 00 20 84";
inline const std::string kZero8 = "00 00 00 00 00 00 00 00";

// The parts joined by blanks.
inline std::string join(std::initializer_list<std::string> parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += ' ';
    text += part;
  }
  return text;
}

// An index record: first = last coordinate record, code, identifier, zero.
inline std::string index_record(const std::string& record, const std::string& code,
                                const std::string& identifier) {
  return join({record, record, code, identifier, k0});
}

}  // namespace mapdb::testing
