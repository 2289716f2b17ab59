// One deadline for a whole sign-in step (a token call, the wait for the redirect), the same kind the
// mail calls have (common/steady_deadline.h): every wait in it takes what is left, so the step ends in
// time whatever the other side does.
#pragma once
#include <windows.h>

#include <chrono>

#include "steady_deadline.h"

namespace signin {

using Deadline = timing::Deadline;

inline Deadline DeadlineIn(DWORD milliseconds) { return Deadline(std::chrono::milliseconds(milliseconds)); }

// What is left in whole milliseconds, for the system's waits; 0 once the deadline has passed.
inline DWORD Remaining(const Deadline& deadline) {
  return static_cast<DWORD>(deadline.WaitLimit(std::chrono::milliseconds(INFINITE - 1)).count());
}

// A token call (discovery, code exchange, refresh) as a whole.
constexpr DWORD kTokenCallMilliseconds = 30000;
// The user's time to sign in in the browser.
constexpr DWORD kSignInMilliseconds = 5 * 60 * 1000;

}  // namespace signin
