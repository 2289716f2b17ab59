// Text the library gets in the ANSI code page (host names) as the wide strings the system calls take.
#pragma once

#include <windows.h>

#include <string>

namespace maillib {

inline std::wstring AnsiToWide(const std::string& text) {
  std::wstring wide;
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size > 0) {
    wide.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  }
  return wide;
}

}  // namespace maillib
