// The calls to the provider: where the account signs in (the provider table, or the issuer's
// discovery document), the authorization code exchange with its PKCE verifier, and the refresh of an
// access token. Each call is bounded by the deadline it is given; nothing of a token, code or
// verifier is logged or kept beyond the result.
#pragma once
#include <string>

#include "deadline.h"
#include "provider_table.h"
#include "sign_in_account.h"
#include "token_answer.h"

namespace signin {

// The provider's endpoints for the account; on failure `problem` says why and `outcome` whether it
// passes (network) or needs the user (no provider known, a wrong issuer).
bool FindProvider(const SignInAccount& account, const Deadline& deadline, ProviderEndpoints& endpoints,
                  std::string& problem, TokenOutcome& outcome);

TokenGrant ExchangeCode(const ProviderEndpoints& provider, const SignInAccount& account, const std::string& code,
                        const std::string& verifier, const std::string& redirectUri, const Deadline& deadline);

TokenGrant RefreshAccess(const ProviderEndpoints& provider, const SignInAccount& account, const Deadline& deadline);

}  // namespace signin
