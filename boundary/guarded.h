// The one guard every export runs its body in, so that nothing throws across a module boundary. A
// caught exception is reported with the export's name through OutputDebugStringA (a debugger shows it;
// there is no log) and the export returns its failure value. Modules built without exceptions (the
// sound library) run the body as it is.
#pragma once
#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif
#if defined(__cpp_exceptions)
#include <exception>
#endif

namespace guarded {

// "<export>: caught <what>", one line.
inline void ReportCaught(const char* exportName, const char* what) noexcept {
  char line[512];
  std::snprintf(line, sizeof line, "%s: caught %s\n", exportName, what);
#ifdef _WIN32
  OutputDebugStringA(line);
#else
  std::fputs(line, stderr);
#endif
}

}  // namespace guarded

// Runs `body` and returns its result, or `onFailure` when it throws.
template <typename Result, typename Body>
Result Guarded(const char* exportName, Result onFailure, Body&& body) noexcept {
#if defined(__cpp_exceptions)
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& caught) {
    guarded::ReportCaught(exportName, caught.what());
  } catch (...) {
    guarded::ReportCaught(exportName, "an exception of unknown type");
  }
  return onFailure;
#else
  (void)exportName;
  (void)onFailure;
  return std::forward<Body>(body)();
#endif
}

// The same for an export without a result.
template <typename Body>
void Guarded(const char* exportName, Body&& body) noexcept {
  Guarded(exportName, 0, [&] {
    std::forward<Body>(body)();
    return 0;
  });
}
