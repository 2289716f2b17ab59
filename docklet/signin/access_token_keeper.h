// What the check worker does before each mail call of a signed-in account: use the access token it
// holds while it is good, else refresh it (once; also when the server refused the token as expired),
// taking a rotated refresh token at once. Plain code: the token source is given (the provider, or a
// script in the tests).
#pragma once
#include <string>

#include "sign_in_account.h"
#include "token_source.h"

namespace signin {

struct AccessTokenOutcome {
  TokenOutcome outcome = TokenOutcome::kTemporaryFailure;
  // kIssued: the token to log in with. Not wiped here: it belongs to the AccessToken it came from.
  std::string accessToken;
  // A new refresh token the provider rotated in: `account.refreshToken` already holds it; the
  // settings must store it now (on the user-interface thread), the old one is used up.
  bool refreshTokenRotated = false;
  std::string reason;  // otherwise
};

// `held` is the worker's token for this account (empty at first), `now` seconds on the clock its
// expiry is counted in. With `refused` (the server said the token expired or is invalid) the held
// token is dropped and a new one fetched, whatever its expiry says.
AccessTokenOutcome EnsureAccessToken(AccessToken& held, SignInAccount& account, TokenSource& source, long long now,
                                     bool refused = false);

}  // namespace signin
