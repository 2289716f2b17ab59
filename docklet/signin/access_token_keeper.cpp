#include "access_token_keeper.h"

namespace signin {

AccessTokenOutcome EnsureAccessToken(AccessToken& held, SignInAccount& account, TokenSource& source, long long now,
                                     bool refused) {
  AccessTokenOutcome result;
  if (refused) WipeSecret(held.token);
  if (!held.Due(now)) {
    result.outcome = TokenOutcome::kIssued;
    result.accessToken = held.token;
    return result;
  }
  WipeSecret(held.token);
  TokenGrant grant = source.Refresh(account);
  result.outcome = grant.outcome;
  if (grant.outcome != TokenOutcome::kIssued) {
    result.reason = grant.reason;
    return result;
  }
  if (!grant.refreshToken.empty() && grant.refreshToken != account.refreshToken) {
    account.refreshToken = std::move(grant.refreshToken);
    result.refreshTokenRotated = true;
  }
  held.token = std::move(grant.accessToken);
  held.expiresAt = now + grant.expiresIn;
  result.accessToken = held.token;
  return result;
}

}  // namespace signin
