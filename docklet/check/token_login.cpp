#include "token_login.h"

#include "access_token_keeper.h"

namespace {

constexpr int32_t kFailedCall = -1;

// The refresh's result as the call's: a failure with the provider's reason.
int32_t RefreshFailed(const signin::AccessTokenOutcome& outcome, TokenReturn& back, std::string& reason) {
  back.signInNeeded = outcome.outcome == signin::TokenOutcome::kSignInNeeded;
  reason = back.signInNeeded ? std::string(kSignInNeededLabel) + ": " + outcome.reason : outcome.reason;
  return kFailedCall;
}

}  // namespace

TokenLogin TokenLoginOf(const MailAccount& account) {
  TokenLogin login;
  login.account = signin::SignInAccountOf(account);
  login.accessToken.token = account.accessToken;
  login.accessToken.expiresAt = account.accessTokenExpiresAt;
  return login;
}

TokenReturn::~TokenReturn() { signin::WipeSecret(rotatedRefreshToken); }

int32_t CallWithAccessToken(const TokenLogin& login, signin::TokenSource& source, const std::function<long long()>& now,
                            const BearerCall& call, TokenReturn& back, std::string& reason) {
  // The worker's own copies: the refresh token rotates in `account`, the access token in `back`.
  signin::SignInAccount account = login.account;
  back.accessToken = login.accessToken;
  signin::AccessTokenOutcome outcome = signin::EnsureAccessToken(back.accessToken, account, source, now());
  if (outcome.refreshTokenRotated) back.rotatedRefreshToken = account.refreshToken;
  if (outcome.outcome != signin::TokenOutcome::kIssued) return RefreshFailed(outcome, back, reason);
  int32_t result = call(outcome.accessToken);
  signin::WipeSecret(outcome.accessToken);
  if (result != kTokenRefusedResult) return result;
  // Refused (expired early, revoked): one fresh token and one more try.
  outcome = signin::EnsureAccessToken(back.accessToken, account, source, now(), true);
  if (outcome.refreshTokenRotated) back.rotatedRefreshToken = account.refreshToken;
  if (outcome.outcome != signin::TokenOutcome::kIssued) return RefreshFailed(outcome, back, reason);
  result = call(outcome.accessToken);
  signin::WipeSecret(outcome.accessToken);
  if (result != kTokenRefusedResult) return result;
  // Even a fresh token is refused: a failed call; the next one starts with a fresh token again.
  signin::WipeSecret(back.accessToken.token);
  back.accessToken.expiresAt = 0;
  reason = "the server refused the sign-in";
  return kFailedCall;
}

bool KeepTokenReturn(MailAccount& account, const std::string& askedRefreshToken, const TokenReturn& back) {
  if (!account.SignedIn() || account.refreshToken != askedRefreshToken) return false;
  bool rotated = false;
  if (!back.rotatedRefreshToken.empty() && back.rotatedRefreshToken != account.refreshToken) {
    signin::WipeSecret(account.refreshToken);
    account.refreshToken = back.rotatedRefreshToken;
    account.storedRefreshToken.clear();  // the protected form the file held is the used-up token's
    rotated = true;
  }
  signin::WipeSecret(account.accessToken);
  account.accessTokenExpiresAt = 0;
  if (back.signInNeeded) {
    account.signInNeeded = true;
    return rotated;
  }
  account.accessToken = back.accessToken.token;
  account.accessTokenExpiresAt = back.accessToken.expiresAt;
  if (!back.accessToken.token.empty()) account.signInNeeded = false;
  return rotated;
}
