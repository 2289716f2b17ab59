#include "notify_window.h"

#include "check_cycle.h"
#include "instance.h"

namespace {

LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCheckProgressMessage) {
    auto* instance = reinterpret_cast<DockletInstance*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // A destruction inside the handler (the refresh question) frees the record when the question ends.
    if (instance && reinterpret_cast<LPARAM>(instance->worker) == lParam) HandleCheckProgress(*instance);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HWND CreateNotifyWindow(DockletInstance& instance) {
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&instance));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotifyWindowProc));
  return window;
}

void DestroyNotifyWindow(HWND window) {
  if (!window) return;
  SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}
