/*
 * Finds the threads a module started by comparing thread start addresses with the address range of
 * the module's image. RangeOf reads the image headers in memory, so it must run while the module
 * is mapped. The range it returns is plain numbers and still serves to look for leftover threads
 * after the unload.
 */
#include "module_threads.h"

#include <tlhelp32.h>

namespace {

uintptr_t StartAddressOf(DWORD threadId) {
  using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const QueryFn kQuery =
      reinterpret_cast<QueryFn>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread"));
  constexpr int kThreadQuerySetWin32StartAddress = 9;
  HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
  // The thread may have ended since the snapshot; 0 means unknown and lies in no mapped module's
  // range.
  if (!thread) return 0;
  uintptr_t start = 0;
  if (!kQuery || kQuery(thread, kThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) != 0) start = 0;
  CloseHandle(thread);
  return start;
}

}  // namespace

ModuleRange RangeOf(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  ModuleRange range;
  range.begin = reinterpret_cast<uintptr_t>(base);
  range.end = range.begin + nt->OptionalHeader.SizeOfImage;
  return range;
}

namespace {

// Calls `found` with the id of each thread of this process started in `range`.
template <typename Found>
bool ForThreadsStartedIn(ModuleRange range, Found found) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    // The thread snapshot covers the whole system, so other processes are filtered out here.
    if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
    const uintptr_t start = StartAddressOf(entry.th32ThreadID);
    if (start >= range.begin && start < range.end) found(entry.th32ThreadID);
  }
  CloseHandle(snapshot);
  return true;
}

}  // namespace

int ThreadsStartedIn(ModuleRange range) {
  int count = 0;
  // -1 keeps a failed snapshot apart from "no threads", so a wait for 0 cannot succeed on an
  // error.
  return ForThreadsStartedIn(range, [&](DWORD) { ++count; }) ? count : -1;
}

DWORD ThreadStartedIn(ModuleRange range) {
  DWORD thread = 0;
  ForThreadsStartedIn(range, [&](DWORD id) { thread = id; });
  return thread;
}
