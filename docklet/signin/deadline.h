// One deadline for a whole sign-in step (a token call, the wait for the redirect): every wait in it
// takes what is left, so the step ends in time whatever the other side does.
#pragma once
#include <windows.h>

namespace signin {

class Deadline {
 public:
  explicit Deadline(DWORD milliseconds) : end_(GetTickCount64() + milliseconds) {}
  DWORD Remaining() const {
    const ULONGLONG now = GetTickCount64();
    return now >= end_ ? 0 : static_cast<DWORD>(end_ - now);
  }
  bool Passed() const { return Remaining() == 0; }

 private:
  ULONGLONG end_;
};

// A token call (discovery, code exchange, refresh) as a whole.
constexpr DWORD kTokenCallMilliseconds = 30000;
// The user's time to sign in in the browser.
constexpr DWORD kSignInMilliseconds = 5 * 60 * 1000;

}  // namespace signin
