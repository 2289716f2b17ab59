// Polling for what another thread or process brings about. The time is a bound for failure, never a
// measurement.
#pragma once
#include <windows.h>

#include <functional>

// Polls `done` every 10 ms until it holds (true) or `timeout` ms have passed (false).
inline bool PollUntil(const std::function<bool()>& done, DWORD timeout) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start >= timeout) return false;
    Sleep(10);
  }
}
