// One whole sign-in, on the calling thread (the sign-in worker's): the provider's endpoints, a PKCE
// verifier and a state from the system's random generator, the redirect listener, the browser on the
// authorization URL, the wait for the redirect (until `cancel` is set or the time is up), and the
// exchange of the code for tokens.
#pragma once
#include <windows.h>

#include <string>

#include "sign_in_account.h"
#include "sign_in_result.h"

namespace signin {

SignInResult RunSignIn(const SignInAccount& account, HANDLE cancel, DWORD waitMilliseconds);

}  // namespace signin
