#include "notify_window.h"

#include "check_cycle.h"
#include "guarded.h"
#include "instance.h"
#include "modal_dialog.h"
#include "previewer_refresh.h"
#include "push_cycle.h"

namespace {

// Returns false when the instance was destroyed while the question was open.
bool AskToRefreshPreviewer(DockletInstance& instance) {
  bool alive = true;
  if (RunMessageBox(instance, instance.previewerWindow, "There are new e-mails.\nDo you want to refresh?",
                    "New e-mails", MB_YESNO | MB_ICONQUESTION, alive) == IDYES)
    RefreshPreviewer(instance);
  return alive;
}

// A wake-up from the worker: its answers so far (an open previewer then shows the lines they stored),
// and after the last one the refresh question (while a previewer is open and new mail arrived) and the
// check's conclusion. The question runs a nested message loop, inside which the instance may be
// destroyed; the record is then freed as the question ends and not touched any more (false then).
bool HandleCheckProgress(DockletInstance& instance) {
  const bool finished = TakeCheckAnswers(instance);
  RefreshShownLines(instance);
  if (!finished) return true;
  if (instance.newMailArrived && instance.previewerWindow && !AskToRefreshPreviewer(instance)) return false;
  FinishCheck(instance);
  return true;
}

// A burst of address changes (an adapter coming up brings several) is answered once, this long after
// the last of them: by then the network is usually usable.
constexpr UINT kAddressSettleMs = 2000;
constexpr UINT_PTR kAddressSettleTimerId = 1;

void HandleNotice(DockletInstance& instance, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kCheckProgressMessage:
      if (reinterpret_cast<LPARAM>(instance.worker) == lParam) ServeCheckProgress(&instance);
      break;
    case kWatchMessage:
      HandleWatchMessage(instance, wParam, lParam);
      break;
    case kAddressChangedMessage:
      instance.addressChanges.Rearm();
      SetTimer(window, kAddressSettleTimerId, kAddressSettleMs, nullptr);  // restarts a running one
      break;
    case WM_TIMER:
      if (wParam != kAddressSettleTimerId) break;
      KillTimer(window, kAddressSettleTimerId);
      CheckEverythingNow(instance);
      break;
    default:
      break;
  }
}

LRESULT CALLBACK NotifyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kCheckProgressMessage && message != kWatchMessage && message != kAddressChangedMessage &&
      message != WM_TIMER)
    return DefWindowProcA(window, message, wParam, lParam);
  auto* instance = reinterpret_cast<DockletInstance*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // No exception may leave a window procedure.
  if (instance) Guarded("notice", [&] { HandleNotice(*instance, window, message, wParam, lParam); });
  return 0;
}

}  // namespace

bool ServeCheckProgress(DockletInstance* instance) {
  bool alive = true;
  // No exception may leave a window procedure or a timer tick: a check that failed to conclude is let
  // go, so that the next one can start. (Nothing runs once the instance is gone, so one that threw is
  // alive.)
  if (!Guarded("check progress", false, [&] {
        alive = HandleCheckProgress(*instance);
        return true;
      }))
    AbandonCheck(*instance);
  if (alive && !instance->worker) ContinueAfterCheck(*instance);
  return alive;
}

HWND CreateNotifyWindow(DockletInstance& instance) {
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window) return nullptr;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&instance));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NotifyWindowProc));
  return window;
}
