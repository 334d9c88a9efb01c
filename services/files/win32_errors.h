#pragma once
// Windows' error codes (GetLastError) as the errno of the same kind that the file seam gives
// its callers, so one table turns both systems' refusals into run-time errors. Pure: built and
// tested on every system.

#include <cstdint>

namespace mapdb {

// The OsError code for a Windows error code: an errno, or one of the kOs kinds of
// file_system.h for what errno has no number for.
int os_error_from_win32(std::uint32_t code) noexcept;

}  // namespace mapdb
