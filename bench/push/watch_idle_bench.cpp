// What watching costs while nothing happens: postwren.func watches `count` IMAP accounts with IDLE
// for `seconds`, and the process's CPU time (user and kernel, GetProcessTimes) over that time is
// printed with the threads the watches hold (the process's threads while watching minus those before).
//   watch_idle_bench <postwren.func> <host> <port> <password> <seconds> <user>...
// Prints "idle begins" and "idle ends" around the idle time, then "threads <n>", "cpu_ms <ms>",
// "posts <n>" (posts while idle) and "pushing <n>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mail_library_api.h"
#include "process_census.h"

namespace {

constexpr UINT kWatchMessage = WM_APP + 1;
int posts = 0;

LRESULT CALLBACK CountPosts(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kWatchMessage) {
    ++posts;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

double CpuMilliseconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
  auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

// Dispatches messages for `milliseconds`.
void Pump(DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    const DWORD now = GetTickCount();
    if (static_cast<int>(end - now) <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: watch_idle_bench <postwren.func> <host> <port> <password> <seconds> <user>...\n");
    return 2;
  }
  HMODULE library = LoadLibraryA(argv[1]);
  auto watchMail =
      library ? reinterpret_cast<mail_library_api::WatchMailFn>(GetProcAddress(library, "WatchMail")) : nullptr;
  auto stopWatch =
      library ? reinterpret_cast<mail_library_api::StopWatchFn>(GetProcAddress(library, "StopWatch")) : nullptr;
  auto watchStatus =
      library ? reinterpret_cast<mail_library_api::WatchStatusFn>(GetProcAddress(library, "WatchStatus")) : nullptr;
  if (!watchMail || !stopWatch || !watchStatus) {
    std::fprintf(stderr, "no watch exports in %s\n", argv[1]);
    return 1;
  }
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = &CountPosts;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "WatchIdleBench";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                windowClass.hInstance, nullptr);

  const int port = std::atoi(argv[3]);
  const int seconds = std::atoi(argv[5]);
  // The library's TLS warm-up thread (started when it is loaded) ends first.
  Pump(3000);
  const int threadsBefore = process_census::Threads();
  std::vector<int> watches;
  for (int i = 6; i < argc; ++i) watches.push_back(watchMail(argv[2], argv[i], argv[4], port, window, kWatchMessage));

  // Every watch pushing, and the connect workers gone.
  int pushing = 0;
  for (int waited = 0; waited < 600; ++waited) {
    pushing = 0;
    for (int watch : watches) pushing += watchStatus(watch, nullptr, 0) == mail_library_api::kWatchPushing;
    if (pushing == static_cast<int>(watches.size())) break;
    Pump(100);
  }
  Pump(2000);
  const int threadsWatching = process_census::Threads();
  const int threads = threadsWatching - threadsBefore;
  posts = 0;
  // The script reads Wine's server process at these two lines.
  std::printf("idle begins\n");
  std::fflush(stdout);
  const double start = CpuMilliseconds();
  Pump(static_cast<DWORD>(seconds) * 1000);
  const double cpu = CpuMilliseconds() - start;
  std::printf("idle ends\n");
  std::fflush(stdout);
  Sleep(1000);  // while the script reads the process from outside
  pushing = 0;
  for (int watch : watches) pushing += watchStatus(watch, nullptr, 0) == mail_library_api::kWatchPushing;
  std::printf("threads %d (%d before the first watch, %d while watching)\ncpu_ms %.1f\nposts %d\npushing %d\n", threads,
              threadsBefore, threadsWatching, cpu, posts, pushing);
  for (int watch : watches) stopWatch(watch);
  DestroyWindow(window);
  return 0;
}
