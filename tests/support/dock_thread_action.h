// An action the dock does on its own thread, asked for from a driver thread: a message-only window of
// the dock's thread runs it when a message reaches it, so it arrives through whatever message loop
// runs there, the docklet's modal ones included (the dock destroying a docklet while its menu is up).
#pragma once
#include <windows.h>

#include <functional>
#include <utility>

#include "dialog_driver.h"

class DockThreadAction {
 public:
  // On the dock's thread.
  explicit DockThreadAction(std::function<void()> action) : action_(std::move(action)) {
    window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
  }
  ~DockThreadAction() { DestroyWindow(window_); }
  DockThreadAction(const DockThreadAction&) = delete;
  DockThreadAction& operator=(const DockThreadAction&) = delete;

  // From another thread: returns once the dock's thread has taken the request and done the action.
  void RunOnDockThread() const { dialog_driver::PostAndWaitTaken(window_, kRun, 0, 0); }

 private:
  static constexpr UINT kRun = WM_APP + 0x77;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<DockThreadAction*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message != kRun || !self) return DefWindowProcA(window, message, wParam, lParam);
    self->action_();
    return 0;
  }

  std::function<void()> action_;
  HWND window_ = nullptr;
};
