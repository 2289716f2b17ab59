// The two halves of every conversion through the system (Windows only): bytes in a code page to
// UTF-16, and UTF-16 to UTF-8. Both give an empty result for text the calls cannot take (empty, over
// 1 GB, or refused); bytes they cannot decode become U+FFFD.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <string_view>

namespace mail_message {

inline std::wstring BytesToWide(std::string_view bytes, UINT codePage) {
  if (bytes.empty() || bytes.size() > 0x3FFFFFFF) return {};
  const int length = static_cast<int>(bytes.size());
  const int wideLength = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  if (wideLength <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), length, &wide[0], wideLength);
  return wide;
}

inline std::string WideToUtf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > 0x3FFFFFFF) return {};
  const int length = static_cast<int>(wide.size());
  const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &utf8[0], utf8Length, nullptr, nullptr);
  return utf8;
}

}  // namespace mail_message
#endif
