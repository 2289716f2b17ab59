// What a token endpoint's answer means (RFC 6749 sections 5.1 and 5.2) for the account: new tokens, a
// sign-in that is no longer accepted (the user must sign in again; nothing is retried), or a failure
// that passes (network, 5xx, throttling), after which the tokens are kept.
#pragma once
#include <string>
#include <string_view>

namespace signin {

enum class TokenOutcome { kIssued, kSignInNeeded, kTemporaryFailure };

struct TokenGrant {
  TokenOutcome outcome = TokenOutcome::kTemporaryFailure;
  std::string accessToken;
  long long expiresIn = 0;   // seconds
  std::string refreshToken;  // empty when the provider kept the old one (no rotation)
  std::string reason;        // for the user when not issued; never holds a token
  TokenGrant() = default;
  TokenGrant(const TokenGrant&) = default;
  TokenGrant(TokenGrant&&) = default;
  TokenGrant& operator=(const TokenGrant&) = default;
  TokenGrant& operator=(TokenGrant&&) = default;
  ~TokenGrant();
};

// An answer without expires_in is taken to live this long (RFC 6749 only recommends the field).
constexpr long long kAssumedLifetimeSeconds = 3600;

TokenGrant ReadTokenAnswer(int httpStatus, std::string_view body);

// Wipes a secret's bytes before the string lets go of them.
void WipeSecret(std::string& secret);

// True when an access token that expires at `expiresAt` should be refreshed at `now` (seconds on one
// clock): within a minute of its end, so that a check never starts with a token about to die.
constexpr long long kRefreshMarginSeconds = 60;
bool AccessTokenDue(long long expiresAt, long long now);

}  // namespace signin
