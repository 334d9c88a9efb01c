/*
 * Turns an error number and a source place into a throwable error and the pieces of its report.
 * raise_runtime_error builds a RuntimeError, whose constructor settles the message at once; the
 * report methods work out the line and address on demand from the stored place. The message table
 * is constant, so nothing here changes shared state.
 */
#include "services/errors/runtime_error.h"

#include <array>
#include <cstdio>

namespace mapdb {
namespace {

struct MessageEntry {
  int number;
  std::string_view text;
};

constexpr std::array kMessages{
    MessageEntry{5, "Illegal function call"},
    MessageEntry{6, "Overflow"},
    MessageEntry{7, "Out of memory"},
    MessageEntry{11, "Division by zero"},
    MessageEntry{13, "Type mismatch"},
    MessageEntry{14, "Out of string space"},
    MessageEntry{24, "Device timeout"},
    MessageEntry{25, "Device fault"},
    MessageEntry{27, "Out of paper"},
    MessageEntry{52, "Bad file name or number"},
    MessageEntry{53, "File not found"},
    MessageEntry{54, "Bad file mode"},
    MessageEntry{55, "File already open"},
    MessageEntry{57, "Device I/O error"},
    MessageEntry{61, "Disk full"},
    MessageEntry{62, "Input past end of file"},
    MessageEntry{63, "Bad record number"},
    MessageEntry{64, "Bad file name"},
    MessageEntry{67, "Too many files"},
    MessageEntry{68, "Device unavailable"},
    MessageEntry{70, "Permission denied"},
    MessageEntry{71, "Disk not ready"},
    MessageEntry{72, "Disk-media error"},
    MessageEntry{75, "Path/File access error"},
    MessageEntry{76, "Path not found"},
};

// A 16-bit digest of the source file name: with the line it identifies the failing place.
std::uint16_t file_digest(const char* name) noexcept {
  std::uint32_t h = 0x811C9DC5u;
  for (const char* p = name; *p != '\0'; ++p) {
    // The cast keeps a byte above 127 from being sign-extended where char is signed, which would
    // alter the digest.
    h ^= static_cast<unsigned char>(*p);
    h *= 0x01000193u;
  }
  // Folds the upper half onto the lower, so all 32 bits bear on the 16 kept.
  return static_cast<std::uint16_t>(h ^ (h >> 16));
}

}  // namespace

std::string_view error_message(int number) noexcept {
  for (const auto& entry : kMessages) {
    if (entry.number == number) return entry.text;
  }
  return "Unprintable error";
}

// An empty text selects the table's message. Either way text_ is an owned copy, so the caller's
// view need only outlive this call.
RuntimeError::RuntimeError(int number, SourcePlace where, ErrorKind kind, std::string_view text)
    : number_(number),
      kind_(kind),
      where_(where),
      text_(text.empty() ? std::string(error_message(number)) : std::string(text)) {}

std::uint32_t RuntimeError::report_line() const noexcept {
  return where_.line();
}

std::string RuntimeError::report_address() const {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X:%04X", file_digest(where_.file_name()),
                static_cast<unsigned>(where_.line() & 0xFFFFu));
  return buffer;
}

void raise_runtime_error(int number, SourcePlace where) {
  throw RuntimeError(number, where);
}

}  // namespace mapdb
