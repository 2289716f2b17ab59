#include "process_figures.h"

#include <psapi.h>

#include "process_census.h"

namespace soak {

namespace {

DWORD SystemHandleCount() {
  DWORD count = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &count) ? count : 0;
}

// Under Wine a GDI handle whose upper half is zero names the entry of that index in the process's own
// table, so every live object is found by its index; on Windows such a value names nothing.
int ProbedGdiObjectCount() {
  int count = 0;
  for (uintptr_t index = 1; index < 0x10000; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++count;
  return count;
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

BOOL CALLBACK CountOwnWindow(HWND window, LPARAM count) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<int*>(count);
  EnumChildWindows(window, &CountChild, count);
  return TRUE;
}

int WindowCount() {
  int count = 0;
  EnumWindows(&CountOwnWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// Windows reports the commit charge as PrivateUsage (and the same as PagefileUsage); Wine fills only
// PagefileUsage.
PROCESS_MEMORY_COUNTERS_EX MemoryCounters() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  return counters;
}

// Under Wine the process's own libraries of the host (GnuTLS, X11) allocate beside the address space
// Windows code sees; PagefileUsage counts them, this does not.
uint64_t CommittedPrivateBytes() {
  uint64_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* address = nullptr; VirtualQuery(address, &region, sizeof region) == sizeof region;) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return total;
}

// A heap's committed pages stay when its blocks are freed, so private bytes settle at the highest need
// seen; what the blocks in use add up to moves only with what the process holds. Blocks the heap hands
// out as regions of their own (Wine: from about 512 KB) are not walked.
uint64_t HeapBytesInUse() {
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  uint64_t total = 0;
  for (DWORD i = 0; i < count && i < 256; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return total;
}

}  // namespace

ProcessFigures TakeProcessFigures() {
  ProcessFigures figures;
  const DWORD handles = SystemHandleCount();
  figures.handles = handles ? static_cast<int>(handles) : process_census::Handles();
  const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  figures.gdiObjects = gdi ? static_cast<int>(gdi) : ProbedGdiObjectCount();
  figures.threads = process_census::Threads();
  figures.windows = WindowCount();
  const PROCESS_MEMORY_COUNTERS_EX memory = MemoryCounters();
  figures.privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
  figures.committedBytes = CommittedPrivateBytes();
  figures.heapBytesInUse = HeapBytesInUse();
  return figures;
}

CensusMethods CensusMethodsUsed() {
  return {SystemHandleCount() ? "GetProcessHandleCount" : "handle values probed (GetHandleInformation)",
          GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) ? "GetGuiResources"
                                                              : "GDI table indices probed (GetObjectType)",
          MemoryCounters().PrivateUsage ? "PrivateUsage" : "PagefileUsage (PrivateUsage is 0 here)",
          MemoryCounters().PrivateUsage != 0};
}

}  // namespace soak
