#include "address_change_watch.h"

#include <iphlpapi.h>

namespace {

constexpr DWORD kCancelWaitMs = 1000;

}  // namespace

bool AddressChangeWatch::Start(HWND window, UINT message) {
  Stop();
  if (!window) return false;
  window_ = window;
  message_ = message;
  stopping_ = false;
  // Auto-reset: the pool's wait takes each signal once and stays registered for the next.
  event_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  if (!event_ || !Request()) {
    Stop();
    return false;
  }
  HANDLE wait = nullptr;
  if (!RegisterWaitForSingleObject(&wait, event_.get(), &AddressChangeWatch::OnSignal, this, INFINITE,
                                   WT_EXECUTEDEFAULT)) {
    Stop();
    return false;
  }
  wait_.reset(wait);
  return true;
}

void AddressChangeWatch::Rearm() {
  if (wait_) Request();
}

void AddressChangeWatch::Stop() {
  stopping_ = true;
  wait_.reset();  // waits out a callback that runs (on Windows)
  while (callbacksInside_ != 0) Sleep(0);
  // The system may still write to the request while the cancellation completes, which it signals.
  // (Wine's CancelIPChangeNotify cancels nothing and says so; its requests never complete.)
  if (requested_ && CancelIPChangeNotify(&overlapped_)) WaitForSingleObject(event_.get(), kCancelWaitMs);
  requested_ = false;
  event_.reset();
  window_ = nullptr;
}

bool AddressChangeWatch::Request() {
  overlapped_ = OVERLAPPED{};
  overlapped_.hEvent = event_.get();
  HANDLE handle = nullptr;  // the system's own; never closed by its caller
  requested_ = NotifyAddrChange(&handle, &overlapped_) == ERROR_IO_PENDING;
  return requested_;
}

void CALLBACK AddressChangeWatch::OnSignal(void* context, BOOLEAN) {
  auto* watch = static_cast<AddressChangeWatch*>(context);
  ++watch->callbacksInside_;
  if (!watch->stopping_) PostMessageA(watch->window_, watch->message_, 0, 0);
  --watch->callbacksInside_;
}
