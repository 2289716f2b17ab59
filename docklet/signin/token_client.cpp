#include "token_client.h"

#include "discovery_document.h"
#include "https_client.h"

namespace signin {
namespace {

TokenGrant PostToTokenEndpoint(const ProviderEndpoints& provider, const SignInAccount& account, FormFields fields,
                               const Deadline& deadline) {
  fields.emplace_back("client_id", account.clientId);
  if (!account.clientSecret.empty()) fields.emplace_back("client_secret", account.clientSecret);
  std::string body = FormBody(fields);
  for (auto& field : fields) WipeSecret(field.second);
  const HttpsAnswer answer = HttpsPostForm(provider.tokenEndpoint, body, deadline);
  WipeSecret(body);
  if (!answer.answered) {
    TokenGrant grant;
    grant.reason = answer.problem;
    return grant;
  }
  return ReadTokenAnswer(answer.status, answer.body);
}

}  // namespace

bool FindProvider(const SignInAccount& account, const Deadline& deadline, ProviderEndpoints& endpoints,
                  std::string& problem, TokenOutcome& outcome) {
  outcome = TokenOutcome::kSignInNeeded;
  if (account.clientId.empty()) {
    problem = "no application (client) registration is set for sign-in";
    return false;
  }
  if (account.issuer.empty()) {
    if (KnownProvider(account.host, account.port, endpoints)) {
      if (!account.scope.empty()) endpoints.scope = account.scope;
      return true;
    }
    problem = "no sign-in provider is known for this server";
    return false;
  }
  const HttpsAnswer answer = HttpsGet(DiscoveryUrl(account.issuer), deadline);
  if (!answer.answered || answer.status >= 500) {
    problem = answer.answered ? "the provider's discovery document is unavailable" : answer.problem;
    outcome = TokenOutcome::kTemporaryFailure;
    return false;
  }
  if (answer.status != 200) {
    problem = "the provider has no discovery document at the issuer's address";
    return false;
  }
  return ReadDiscoveryDocument(answer.body, account.issuer, account.scope, endpoints, problem);
}

TokenGrant ExchangeCode(const ProviderEndpoints& provider, const SignInAccount& account, const std::string& code,
                        const std::string& verifier, const std::string& redirectUri, const Deadline& deadline) {
  return PostToTokenEndpoint(provider, account,
                             {{"grant_type", "authorization_code"},
                              {"code", code},
                              {"redirect_uri", redirectUri},
                              {"code_verifier", verifier}},
                             deadline);
}

TokenGrant RefreshAccess(const ProviderEndpoints& provider, const SignInAccount& account, const Deadline& deadline) {
  if (account.refreshToken.empty()) {
    TokenGrant grant;
    grant.outcome = TokenOutcome::kSignInNeeded;
    grant.reason = "the account is not signed in";
    return grant;
  }
  return PostToTokenEndpoint(provider, account,
                             {{"grant_type", "refresh_token"}, {"refresh_token", account.refreshToken}}, deadline);
}

}  // namespace signin
