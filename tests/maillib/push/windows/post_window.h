// A message-only window on the test's thread that keeps every watch post of the mail library; the
// waits pump its messages, as the docklet's own message loop would.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

constexpr UINT kWatchMessage = WM_APP + 17;

struct Post {
  int watch;
  long what;
};

class PostWindow {
 public:
  PostWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &PostWindow::Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "WatchTestPosts";
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~PostWindow() { DestroyWindow(window_); }
  PostWindow(const PostWindow&) = delete;
  PostWindow& operator=(const PostWindow&) = delete;

  HWND Handle() const { return window_; }
  const std::vector<Post>& Posts() const { return posts_; }
  std::size_t Count() const { return posts_.size(); }

  // Pumps until `done` or `limit`; true when done.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      MSG message;
      while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  // A post of `what` for `watch` among those after the first `skip`.
  bool WaitForPost(int watch, long what, std::size_t skip, std::chrono::milliseconds limit) {
    return PumpUntil(
        [&] {
          for (std::size_t i = skip; i < posts_.size(); ++i)
            if (posts_[i].watch == watch && posts_[i].what == what) return true;
          return false;
        },
        limit);
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<PostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == kWatchMessage && self) {
      self->posts_.push_back({static_cast<int>(wParam), static_cast<long>(lParam)});
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  std::vector<Post> posts_;
};
