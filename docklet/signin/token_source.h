// Where the check worker (and the previewer's worker) get an account's access token: one call, on
// their own thread, before the mail call. Given the account's sign-in settings and refresh token it
// returns a new access token and its lifetime, and a rotated refresh token to store at once (empty:
// keep the stored one); or kSignInNeeded (the refresh was refused: show "sign-in needed", retry
// nothing), or kTemporaryFailure (network, 5xx: a failed check, the tokens kept).
#pragma once
#include "sign_in_account.h"
#include "token_answer.h"

namespace signin {

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  virtual TokenGrant Refresh(const SignInAccount& account) = 0;
};

// The provider over HTTPS (token_client.h), each refresh bounded by kTokenCallMilliseconds.
class ProviderTokenSource : public TokenSource {
 public:
  TokenGrant Refresh(const SignInAccount& account) override;
};

// An access token in memory and when it ends (seconds on the caller's clock); never stored.
struct AccessToken {
  std::string token;
  long long expiresAt = 0;
  bool Due(long long now) const { return token.empty() || AccessTokenDue(expiresAt, now); }
  ~AccessToken() { WipeSecret(token); }
};

}  // namespace signin
