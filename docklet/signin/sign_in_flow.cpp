// Winsock (the listener) before windows.h (the flow's own header).
#include "redirect_listener.h"
#include "sign_in_flow.h"

#include "authorization_request.h"
#include "browser_launch.h"
#include "pkce.h"
#include "system_random.h"
#include "token_clock.h"
#include "token_client.h"

namespace signin {

SignInResult RunSignIn(const SignInAccount& account, HANDLE cancel, DWORD waitMilliseconds) {
  SignInResult result;
  ProviderEndpoints provider;
  TokenOutcome unused = TokenOutcome::kSignInNeeded;
  if (!FindProvider(account, DeadlineIn(kTokenCallMilliseconds), provider, result.problem, unused)) return result;

  std::string verifierBytes, stateBytes;
  if (!SystemRandomBytes(kVerifierRandomBytes, verifierBytes) || !SystemRandomBytes(kStateRandomBytes, stateBytes)) {
    result.problem = "the system gave no random numbers";
    return result;
  }
  std::string verifier = CodeVerifier(verifierBytes);
  WipeSecret(verifierBytes);
  const std::string state = Base64Url(stateBytes);

  RedirectListener listener;
  if (!listener.Open()) {
    result.problem = "no loopback port could be opened for the sign-in";
    return result;
  }
  AuthorizationRequest request;
  request.clientId = account.clientId;
  request.redirectUri = RedirectUri(listener.Port());
  request.state = state;
  request.codeChallenge = CodeChallenge(verifier);
  request.loginHint = account.username;
  if (!OpenInBrowser(AuthorizationUrl(provider, request))) {
    WipeSecret(verifier);
    result.problem = "the browser could not be opened";
    return result;
  }

  RedirectVerdict verdict;
  switch (listener.Wait(state, provider, cancel, DeadlineIn(waitMilliseconds), verdict)) {
    case RedirectListener::Ending::kAnswered:
      break;
    case RedirectListener::Ending::kCancelled:
      WipeSecret(verifier);
      result.outcome = SignInResult::Outcome::kCancelled;
      return result;
    case RedirectListener::Ending::kTimedOut:
      WipeSecret(verifier);
      result.outcome = SignInResult::Outcome::kTimedOut;
      result.problem = "no sign-in arrived in time";
      return result;
    case RedirectListener::Ending::kFailed:
      WipeSecret(verifier);
      result.problem = "the sign-in's loopback listener failed";
      return result;
  }
  if (verdict.kind != RedirectVerdict::Kind::kCode) {
    WipeSecret(verifier);
    result.outcome = SignInResult::Outcome::kRefused;
    result.problem = verdict.problem;
    return result;
  }
  // The exchange is not cut short by a cancel: the code is used up either way, and a result nobody
  // takes is dropped.
  const long long askedAt = TokenClockSeconds();
  TokenGrant grant =
      ExchangeCode(provider, account, verdict.code, verifier, request.redirectUri, DeadlineIn(kTokenCallMilliseconds));
  WipeSecret(verdict.code);
  WipeSecret(verifier);
  if (grant.outcome != TokenOutcome::kIssued) {
    result.outcome =
        grant.outcome == TokenOutcome::kSignInNeeded ? SignInResult::Outcome::kRefused : SignInResult::Outcome::kFailed;
    result.problem = grant.reason;
    return result;
  }
  if (grant.refreshToken.empty()) {
    result.outcome = SignInResult::Outcome::kRefused;
    result.problem = "the provider gave no refresh token (the scope needs offline access)";
    return result;
  }
  result.outcome = SignInResult::Outcome::kSignedIn;
  result.refreshToken = std::move(grant.refreshToken);
  result.accessToken = std::move(grant.accessToken);
  result.expiresIn = grant.expiresIn;
  result.accessTokenExpiresAt = askedAt + grant.expiresIn;
  return result;
}

}  // namespace signin
