// What the dialog driver and the menu driver both ask of a window, and the key data both post. Internal
// to the dialog_driver library (dialog_driver.cpp, menu_driver.cpp).
#pragma once
#include <windows.h>

#include <string>

namespace dialog_driver::internal {

inline bool OfThisProcess(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

inline std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The lParam of a key's WM_KEYDOWN, or with `up` its WM_KEYUP: one repeat and the key's scan code.
inline LPARAM KeyData(UINT virtualKey, bool up) {
  LPARAM data = 1 | (static_cast<LPARAM>(MapVirtualKeyA(virtualKey, 0)) << 16);
  if (up) data |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
  return data;
}

}  // namespace dialog_driver::internal
