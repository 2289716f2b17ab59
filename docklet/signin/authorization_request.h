// One authorization request (RFC 6749 section 4.1 with PKCE, RFC 8252 loopback redirect): the URL the
// browser opens, and the judgement of each request that reaches the redirect listener.
#pragma once
#include <string>
#include <string_view>

#include "provider_table.h"

namespace signin {

struct AuthorizationRequest {
  std::string clientId;
  std::string redirectUri;  // http://127.0.0.1:<port>/
  std::string state;
  std::string codeChallenge;
  std::string loginHint;  // the account's user name, so the provider proposes it
};

std::string RedirectUri(unsigned port);
std::string AuthorizationUrl(const ProviderEndpoints& provider, const AuthorizationRequest& request);

// What the listener does with one HTTP request it received.
struct RedirectVerdict {
  enum class Kind {
    kIgnore,   // not the redirect (another path, a bad request, another state): answer, keep waiting
    kCode,     // the redirect, with a code: the sign-in goes on to the token call
    kRefused,  // the redirect, but the provider said no, or its issuer is wrong: the sign-in ends
  };
  Kind kind = Kind::kIgnore;
  int status = 404;     // the HTTP status to answer with
  std::string code;     // kCode
  std::string problem;  // kRefused: what to tell the user
};

// Judges the request head (request line and header fields) against the state sent and the
// provider's issuer.
RedirectVerdict JudgeRedirect(std::string_view requestHead, std::string_view state, const ProviderEndpoints& provider);

// The page the browser shows after the redirect.
std::string RedirectPage(const RedirectVerdict& verdict);

}  // namespace signin
