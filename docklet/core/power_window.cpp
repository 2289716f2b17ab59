#include "power_window.h"

#include "guarded.h"
#include "instance.h"
#include "push_cycle.h"

namespace {

// Both may come for one wake-up (automatic first, then the one a user caused); a second while the
// first one's check runs waits for it.
bool IsResume(WPARAM event) { return event == PBT_APMRESUMEAUTOMATIC || event == PBT_APMRESUMESUSPEND; }

LRESULT CALLBACK PowerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_POWERBROADCAST) return DefWindowProcA(window, message, wParam, lParam);
  auto* instance = reinterpret_cast<DockletInstance*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (instance && IsResume(wParam)) Guarded("resume", [&] { CheckEverythingNow(*instance); });
  return TRUE;
}

}  // namespace

HWND CreatePowerWindow(DockletInstance& instance) {
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "Postwren Docklet power", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&instance));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PowerWindowProc));
  return window;
}
