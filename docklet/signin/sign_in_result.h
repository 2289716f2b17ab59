// How a sign-in ended, what the accounts dialog shows of it, and what it changes in the account.
#pragma once
#include <string>

#include "settings.h"

namespace signin {

struct SignInResult {
  enum class Outcome { kSignedIn, kRefused, kCancelled, kTimedOut, kFailed };
  Outcome outcome = Outcome::kFailed;
  std::string refreshToken;  // kSignedIn
  std::string accessToken;   // kSignedIn: good for expiresIn seconds
  long long expiresIn = 0;
  // kSignedIn: when the access token ends, on the clock of token_clock.h (counted from before the
  // code was exchanged, so never later than the provider meant).
  long long accessTokenExpiresAt = 0;
  std::string problem;  // otherwise: for the user
  SignInResult() = default;
  SignInResult(SignInResult&&) = default;
  SignInResult& operator=(SignInResult&&) = default;
  ~SignInResult();
};

// One line for the dialog's status text.
std::string SignInStatusText(const SignInResult& result);
constexpr char kSignInWaitingText[] = "Waiting for the sign-in in the browser...";

// A signed-in result marks the account signed in with the new refresh token (the protected form the
// file held is dropped: it held another token) and hands it the access token that came with it, in
// memory only, so that the first check needs no refresh; any other leaves it as it was. True when it
// changed.
bool ApplySignInResult(const SignInResult& result, MailAccount& account);

}  // namespace signin
