/*
 * Converts a UTF-8 URL to UTF-16 and hands it to the shell's "open" verb; text that is not valid
 * UTF-8 is refused, not repaired.
 */
#include "browser_launch.h"

#include <windows.h>
// windows.h first: shellapi.h uses its types.
#include <shellapi.h>

namespace signin {

bool OpenInBrowser(const std::string& url) {
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.c_str(), -1, wide.data(), length);
  // ShellExecuteW returns no real handle: values up to 32 are error codes.
  const auto result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace signin
