// The clock an access token's end is counted on (MailAccount::accessTokenExpiresAt): whole seconds
// since the system started, the same on every thread, so that the end the sign-in worker wrote is
// read alike by the check worker and the previewer's.
#pragma once
#include <windows.h>

namespace signin {

inline long long TokenClockSeconds() { return static_cast<long long>(GetTickCount64() / 1000); }

}  // namespace signin
