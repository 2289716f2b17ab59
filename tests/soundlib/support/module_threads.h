// The threads a module started, found by their start routine: they must be gone once it is unmapped.
#pragma once

#include <windows.h>

#include <stdint.h>

// The address range a module occupies while it is mapped.
struct ModuleRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;
};
ModuleRange RangeOf(HMODULE module);
// Threads of this process whose start routine lies in `range`.
int ThreadsStartedIn(ModuleRange range);
// The id of one such thread, or 0 when there is none.
DWORD ThreadStartedIn(ModuleRange range);
