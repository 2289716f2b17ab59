// A lock and its scope, annotated for clang's thread-safety analysis. On Windows a Win32 critical
// section rather than std::mutex: the modules are loaded and unloaded by the dock, and libstdc++'s
// posix-thread primitives leave handles behind per load. The native build (plain code under the
// sanitizers) uses std::mutex.
#pragma once
#ifdef _WIN32
#include <windows.h>
#else
#include <mutex>
#endif

#include "thread_annotations.h"

class CAPABILITY("mutex") CriticalSection {
 public:
#ifdef _WIN32
  CriticalSection() { InitializeCriticalSection(&section_); }
  ~CriticalSection() { DeleteCriticalSection(&section_); }
  void Enter() ACQUIRE() { EnterCriticalSection(&section_); }
  void Leave() RELEASE() { LeaveCriticalSection(&section_); }
#else
  CriticalSection() = default;
  void Enter() ACQUIRE() { section_.lock(); }
  void Leave() RELEASE() { section_.unlock(); }
#endif
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

 private:
#ifdef _WIN32
  CRITICAL_SECTION section_;
#else
  std::mutex section_;
#endif
};

class SCOPED_CAPABILITY ScopedLock {
 public:
  explicit ScopedLock(CriticalSection& section) ACQUIRE(section) : section_(section) { section_.Enter(); }
  ~ScopedLock() RELEASE() { section_.Leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSection& section_;
};
