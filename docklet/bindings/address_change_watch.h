// The system's notice that an address of this computer changed (the network came back, another one
// was joined): NotifyAddrChange signals an event, and a thread-pool wait on that event posts one
// message to a window, nothing else. The window's handler, on the thread that started the watch,
// asks for the next notice (Rearm) and decides what to do.
#pragma once
#include <windows.h>

#include <atomic>

#include "win_resources.h"

class AddressChangeWatch {
 public:
  AddressChangeWatch() = default;
  ~AddressChangeWatch() { Stop(); }
  AddressChangeWatch(const AddressChangeWatch&) = delete;
  AddressChangeWatch& operator=(const AddressChangeWatch&) = delete;

  // Starts listening, posting `message` to `window` at each notice; false when the system gives none.
  bool Start(HWND window, UINT message);
  // After a notice: asks for the next one. On the thread that called Start: an overlapped request of
  // a thread that ends is cancelled with it, and the pool's threads come and go.
  void Rearm();
  // No message is posted once this returns (a running callback is waited out); the notice is cancelled.
  void Stop();

  bool Started() const { return wait_.valid(); }
  // The event the system signals (tests signal it as the system would).
  HANDLE Event() const { return event_.get(); }

 private:
  static void CALLBACK OnSignal(void* context, BOOLEAN timedOut);
  bool Request();

  HWND window_ = nullptr;
  UINT message_ = 0;
  // Wine's UnregisterWaitEx(INVALID_HANDLE_VALUE) may return while a callback still runs: Stop also
  // waits until no callback is inside, and a callback that comes in after Stop began posts nothing.
  std::atomic<bool> stopping_{false};
  std::atomic<int> callbacksInside_{0};
  win::UniqueHandle event_;
  win::UniqueThreadPoolWait wait_;
  OVERLAPPED overlapped_{};
  bool requested_ = false;
};
