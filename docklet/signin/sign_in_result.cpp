#include "sign_in_result.h"

#include "token_answer.h"

namespace signin {

SignInResult::~SignInResult() {
  WipeSecret(refreshToken);
  WipeSecret(accessToken);
}

std::string SignInStatusText(const SignInResult& result) {
  switch (result.outcome) {
    case SignInResult::Outcome::kSignedIn:
      return "Signed in.";
    case SignInResult::Outcome::kCancelled:
      return "Sign-in cancelled; nothing was changed.";
    case SignInResult::Outcome::kTimedOut:
      return "No sign-in arrived within five minutes; nothing was changed.";
    case SignInResult::Outcome::kRefused:
      return "Sign-in refused: " + result.problem + ".";
    case SignInResult::Outcome::kFailed:
      break;
  }
  return "Sign-in failed: " + (result.problem.empty() ? std::string("unknown reason") : result.problem) + ".";
}

bool ApplySignInResult(const SignInResult& result, MailAccount& account) {
  if (result.outcome != SignInResult::Outcome::kSignedIn || result.refreshToken.empty()) return false;
  account.refreshToken = result.refreshToken;
  account.storedRefreshToken.clear();
  // The access token held belonged to the earlier sign-in: the one this sign-in brought replaces it.
  WipeSecret(account.accessToken);
  account.accessToken = result.accessToken;
  account.accessTokenExpiresAt = result.accessTokenExpiresAt;
  account.signInNeeded = false;
  return true;
}

}  // namespace signin
