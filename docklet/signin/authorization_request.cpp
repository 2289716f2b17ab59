/*
 * Builds the URL that starts a sign-in, and turns each request reaching the loopback listener into
 * a verdict from which the browser's page is made. Both ends depend on the same state and
 * provider: the state sent in the URL must come back in the redirect, and the answer's iss is held
 * against the provider's issuer. JudgeRedirect narrows step by step through request line, path,
 * query, state, issuer, error and code, and nothing before the state match can end the wait.
 */
#include "authorization_request.h"

#include <map>

#include "pkce.h"

namespace signin {
namespace {

// An empty configured issuer matches nothing. With issuerIsPrefix the answer must be longer than
// the prefix, so the prefix alone fails; otherwise both must be equal byte for byte, a trailing
// slash included.
bool IssuerMatches(const std::string& iss, const ProviderEndpoints& provider) {
  if (provider.issuer.empty()) return false;
  if (provider.issuerIsPrefix)
    return iss.size() > provider.issuer.size() && iss.compare(0, provider.issuer.size(), provider.issuer) == 0;
  return SameSecret(iss, provider.issuer);
}

}  // namespace

std::string RedirectUri(unsigned port) { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

std::string AuthorizationUrl(const ProviderEndpoints& provider, const AuthorizationRequest& request) {
  FormFields fields = {
      {"response_type", "code"},         {"client_id", request.clientId}, {"redirect_uri", request.redirectUri},
      {"scope", provider.scope},         {"state", request.state},        {"code_challenge", request.codeChallenge},
      {"code_challenge_method", "S256"},
  };
  if (!request.loginHint.empty()) fields.emplace_back("login_hint", request.loginHint);
  for (const auto& field : provider.extraAuthorizationFields) fields.push_back(field);
  // An endpoint that already has a query takes the fields after "&", since a second "?" would not
  // start a new one.
  const char separator = provider.authorizationEndpoint.find('?') == std::string::npos ? '?' : '&';
  return provider.authorizationEndpoint + separator + FormBody(fields);
}

RedirectVerdict JudgeRedirect(std::string_view requestHead, std::string_view state, const ProviderEndpoints& provider) {
  RedirectVerdict verdict;
  const std::string_view line = requestHead.substr(0, requestHead.find("\r\n"));
  // "GET <target> HTTP/1.x"
  const std::size_t firstBlank = line.find(' ');
  const std::size_t lastBlank = line.rfind(' ');
  if (firstBlank == std::string_view::npos || lastBlank == firstBlank || line.substr(0, firstBlank) != "GET" ||
      line.substr(lastBlank + 1, 5) != "HTTP/") {
    verdict.status = 400;
    return verdict;
  }
  // For "GET /?code=a&state=b HTTP/1.1" the blanks are at 3 and 20, which leaves the 16 characters
  // "/?code=a&state=b".
  const std::string_view target = line.substr(firstBlank + 1, lastBlank - firstBlank - 1);
  const std::size_t question = target.find('?');
  if (target.substr(0, question) != "/") return verdict;  // 404: a favicon, a probe
  std::map<std::string, std::string> fields;
  bool repeated = false;
  // Until the state matches, the verdict stays kIgnore with 400, so a stray request on the right
  // path does not end the sign-in.
  verdict.status = 400;
  if (question == std::string_view::npos || !ParseQuery(target.substr(question + 1), fields, repeated) || repeated)
    return verdict;
  const auto given = fields.find("state");
  if (given == fields.end() || !SameSecret(given->second, state)) return verdict;
  // From here on it is the answer to our request: it ends the sign-in one way or the other.
  verdict.status = 200;
  // Set ahead of the checks, so each early return below ends the sign-in with its problem; only a
  // non-empty code turns it into kCode.
  verdict.kind = RedirectVerdict::Kind::kRefused;
  const auto iss = fields.find("iss");
  // A missing iss passes unless the provider requires one; an iss that is present must match in
  // either case.
  if (iss != fields.end() ? !IssuerMatches(iss->second, provider) : provider.issuerRequired) {
    verdict.problem = "the sign-in answer came from another issuer than " + provider.name;
    return verdict;
  }
  if (const auto error = fields.find("error"); error != fields.end()) {
    verdict.problem = error->second == "access_denied" ? "the sign-in was declined"
                                                       : "the provider refused the sign-in (" + error->second + ")";
    return verdict;
  }
  const auto code = fields.find("code");
  if (code == fields.end() || code->second.empty()) {
    verdict.problem = "the provider's answer holds no authorization code";
    return verdict;
  }
  verdict.kind = RedirectVerdict::Kind::kCode;
  verdict.code = code->second;
  return verdict;
}

// Only the fixed texts below go into the markup; verdict.problem, which can quote the request,
// stays out of it.
std::string RedirectPage(const RedirectVerdict& verdict) {
  const char* title = "Not found";
  const char* text = "This address only takes the answer to a sign-in of the mail docklet.";
  if (verdict.kind == RedirectVerdict::Kind::kCode) {
    title = "Signed in";
    text = "The mail docklet has your sign-in. You can close this window.";
  } else if (verdict.kind == RedirectVerdict::Kind::kRefused) {
    title = "Sign-in not completed";
    text = "The sign-in did not complete; the mail docklet says why. You can close this window.";
  } else if (verdict.status == 400) {
    title = "Bad request";
  }
  return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + title +
         "</title></head><body><h1>" + title + "</h1><p>" + text + "</p></body></html>\n";
}

}  // namespace signin
