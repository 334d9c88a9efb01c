#pragma once
// File names for the Win32 functions: UTF-16, made from the programs' bytes.

#include <string>
#include <string_view>

namespace mapdb {

// The UTF-16 form of a name given as UTF-8, or in the system's ANSI code page when it is no
// valid UTF-8 (names typed in an older console, or given on a command line); empty when
// neither reads it.
std::wstring wide_file_name(std::string_view name);

}  // namespace mapdb
