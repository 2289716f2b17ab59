// One whole sign-in, on the calling thread (the sign-in worker's): the provider's endpoints, a PKCE
// verifier and a state from the system's random generator, the redirect listener, the browser on the
// authorization URL, the wait for the redirect (until `cancel` is set or the time is up), and the
// exchange of the code for tokens.
#pragma once
#include <windows.h>

#include <string>

#include "sign_in_account.h"

namespace signin {

struct SignInResult {
  enum class Outcome { kSignedIn, kRefused, kCancelled, kTimedOut, kFailed };
  Outcome outcome = Outcome::kFailed;
  std::string refreshToken;  // kSignedIn
  std::string accessToken;   // kSignedIn: good for expiresIn seconds
  long long expiresIn = 0;
  std::string problem;  // otherwise: for the user
  SignInResult() = default;
  SignInResult(SignInResult&&) = default;
  SignInResult& operator=(SignInResult&&) = default;
  ~SignInResult();
};

SignInResult RunSignIn(const SignInAccount& account, HANDLE cancel, DWORD waitMilliseconds);

}  // namespace signin
