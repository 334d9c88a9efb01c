/*
 * Tries strict UTF-8 before the ANSI code page, measuring each conversion with one call and
 * writing it with a second.
 */
#include "services/files/win32_names.h"

#include <windows.h>

namespace mapdb {
namespace {

std::wstring convert(std::string_view name, UINT code_page, DWORD flags) {
  const int length =
      MultiByteToWideChar(code_page, flags, name.data(), static_cast<int>(name.size()), nullptr, 0);
  // An empty name ends here too.
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, flags, name.data(), static_cast<int>(name.size()), wide.data(),
                      length);
  return wide;
}

}  // namespace

std::wstring wide_file_name(std::string_view name) {
  // Without the flag, malformed bytes would be replaced instead of refused, leaving the ANSI
  // attempt unused.
  std::wstring wide = convert(name, CP_UTF8, MB_ERR_INVALID_CHARS);
  if (wide.empty()) wide = convert(name, CP_ACP, 0);
  return wide;
}

}  // namespace mapdb
