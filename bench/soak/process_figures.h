// What a long run must not let grow, measured in this process: handles, GDI objects, threads, windows
// and private bytes.
#pragma once
#include <windows.h>

#include <cstdint>

namespace soak {

struct ProcessFigures {
  int handles = 0;
  int gdiObjects = 0;
  int threads = 0;
  int windows = 0;  // top-level and child windows of this process (message-only windows not included)
  uint64_t privateBytes = 0;
};

// How each figure was obtained: Wine answers GetProcessHandleCount and GetGuiResources with 0 and leaves
// PrivateUsage 0, so the census falls back to counting another way there (see process_figures.cpp).
struct CensusMethods {
  const char* handles;
  const char* gdiObjects;
  const char* privateBytes;
};

ProcessFigures TakeProcessFigures();
CensusMethods CensusMethodsUsed();

}  // namespace soak
