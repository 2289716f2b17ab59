// What a long run must not let grow, measured in this process: handles, GDI objects, threads, windows,
// private bytes, and the bytes the heaps hand out (which tells memory held from memory the heaps keep).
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
  uint64_t committedBytes = 0;  // the committed private pages the address space shows (VirtualQuery)
  uint64_t heapBytesInUse = 0;  // the busy blocks of every heap of the process (HeapWalk)
};

// How each figure was obtained: Wine answers GetProcessHandleCount and GetGuiResources with 0 and leaves
// PrivateUsage 0, so the census falls back to counting another way there (see process_figures.cpp).
struct CensusMethods {
  const char* handles;
  const char* gdiObjects;
  const char* privateBytes;
  bool privateUsage;  // private bytes are PrivateUsage, the commit charge
};

ProcessFigures TakeProcessFigures();
CensusMethods CensusMethodsUsed();

}  // namespace soak
