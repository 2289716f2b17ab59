#include "notify_window.h"

#include "check_cycle.h"
#include "guarded.h"
#include "instance.h"
#include "lifecycle.h"
#include "previewer_refresh.h"

namespace {

void AskToRefreshPreviewer(DockletInstance& instance) {
  if (MessageBoxA(instance.previewerWindow, "There are new e-mails.\nDo you want to refresh?", "New e-mails",
                  MB_YESNO | MB_ICONQUESTION) == IDYES)
    RefreshPreviewer(instance);
}

// A wake-up from the worker: its answers so far, and after the last one the refresh question (while
// a previewer is open and new mail arrived) and the check's conclusion. The question runs a nested
// message loop, inside which the instance may be destroyed; it is then not touched any more.
void HandleCheckProgress(DockletInstance& instance) {
  if (!TakeCheckAnswers(instance)) return;
  if (instance.newMailArrived && instance.previewerWindow) {
    struct Nested {
      int& depth;
      explicit Nested(int& d) : depth(d) { ++depth; }
      ~Nested() { --depth; }
    } nested(instance.nestedDispatch);
    AskToRefreshPreviewer(instance);
    if (instance.destroyPending) return;
  }
  FinishCheck(instance);
}

LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kCheckProgressMessage) {
    auto* instance = reinterpret_cast<DockletInstance*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (instance && reinterpret_cast<LPARAM>(instance->worker) == lParam) ServeCheckProgress(instance);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

bool ServeCheckProgress(DockletInstance* instance) {
  // No exception may leave a window procedure or a timer tick: a check that failed to conclude is let
  // go, so that the next one can start.
  if (!Guarded("check progress", false,
               [&] {
                 HandleCheckProgress(*instance);
                 return true;
               }) &&
      !instance->destroyPending)
    AbandonCheck(*instance);
  if (instance->destroyPending && instance->nestedDispatch == 0) {
    FreeInstance(instance);
    return false;
  }
  return true;
}

HWND CreateNotifyWindow(DockletInstance& instance) {
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&instance));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotifyWindowProc));
  return window;
}
