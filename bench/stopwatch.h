// The benchmarks' clock: milliseconds from the performance counter.
#pragma once
#include <windows.h>

inline double NowMilliseconds() {
  static const LARGE_INTEGER kFrequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(kFrequency.QuadPart);
}
