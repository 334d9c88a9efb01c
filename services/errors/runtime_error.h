#pragma once
// Numbered run-time errors: every failure of the services layer and of the data base files is
// raised as a RuntimeError carrying its number and the place it was raised.

#include <cstdint>
#include <exception>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif
#include <string>
#include <string_view>

namespace mapdb {

#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
// Where the standard library has no source_location yet (clang 14 with libstdc++ 12, used for
// the fuzz targets), the compiler's builtins give the same two facts.
class SourcePlace {
 public:
  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       std::uint_least32_t line = __builtin_LINE()) noexcept {
    SourcePlace place;
    place.file_ = file;
    place.line_ = line;
    return place;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  const char* file_ = "";
  std::uint_least32_t line_ = 0;
};
#endif

// What kind of condition a RuntimeError reports. Only ordinary errors can be trapped.
enum class ErrorKind {
  Ordinary,  // numbers 1..255
  Fatal,     // conditions of the services layer itself; no trap ever sees them
  Startup,   // failures before the program's first step; reported without a place
};

class RuntimeError : public std::exception {
 public:
  RuntimeError(int number, SourcePlace where, ErrorKind kind = ErrorKind::Ordinary,
               std::string_view text = {});

  int number() const noexcept { return number_; }
  ErrorKind kind() const noexcept { return kind_; }
  const SourcePlace& where() const noexcept { return where_; }
  // The message text of the error ("File not found").
  const std::string& text() const noexcept { return text_; }
  const char* what() const noexcept override { return text_.c_str(); }

  // The decimal line number and the two groups of four hexadecimal digits shown in the report.
  std::uint32_t report_line() const noexcept;
  std::string report_address() const;

  // Puts the error at the program's statement whose run raised it: a service raises where
  // it found the failure, but the report names the statement of the program that failed.
  // The first statement to claim the error keeps it: the one that ran the failing step.
  void place_at(SourcePlace statement) noexcept {
    if (placed_) return;
    where_ = statement;
    placed_ = true;
  }

 private:
  int number_;
  ErrorKind kind_;
  SourcePlace where_;
  bool placed_ = false;
  std::string text_;
};

// The message text for an error number; "Unprintable error" for a number without one.
std::string_view error_message(int number) noexcept;

// Abandons the failing statement: throws the error, to be taken by the error trap or reported.
[[noreturn]] void raise_runtime_error(int number, SourcePlace where = SourcePlace::current());

// Runs `body` as one statement of a program at `where`: a run-time error raised anywhere in
// it is reported at that place, unless a statement run inside it (the write-out of records
// that a prompt does first, say) claimed the error already.
template <class Body>
decltype(auto) as_statement(SourcePlace where, Body&& body) {
  try {
    return body();
  } catch (RuntimeError& error) {
    error.place_at(where);
    throw;
  }
}

// The error numbers the programs raise, named where the code raises them.
namespace err {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace err

}  // namespace mapdb
