#include "token_answer.h"

#include <cctype>

#include "json_object.h"

namespace signin {
namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// An error code is a short printable word; anything else is not repeated to the user.
std::string ShownErrorCode(const std::string& error) {
  if (error.empty() || error.size() > 64) return "no reason given";
  for (const char c : error)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return "no reason given";
  return error;
}

}  // namespace

TokenGrant::~TokenGrant() {
  WipeSecret(accessToken);
  WipeSecret(refreshToken);
}

void WipeSecret(std::string& secret) {
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

TokenGrant ReadTokenAnswer(int httpStatus, std::string_view body) {
  TokenGrant grant;
  const auto answer = JsonObject::Parse(body);
  if (httpStatus == 200) {
    if (answer && !answer->String("access_token").empty() && SameNoCase(answer->String("token_type"), "Bearer")) {
      grant.outcome = TokenOutcome::kIssued;
      grant.accessToken = answer->String("access_token");
      grant.refreshToken = answer->String("refresh_token");
      grant.expiresIn = answer->WholeNumber("expires_in").value_or(kAssumedLifetimeSeconds);
      return grant;
    }
    grant.reason = "the provider's token answer could not be read";
    return grant;
  }
  // 400 and 401 carry the error of RFC 6749 section 5.2; each of them needs the user (a grant no
  // longer valid, a registration or scope the provider does not accept), and retrying changes nothing.
  if ((httpStatus == 400 || httpStatus == 401) && answer && !answer->String("error").empty()) {
    grant.outcome = TokenOutcome::kSignInNeeded;
    const std::string error = answer->String("error");
    grant.reason = error == "invalid_grant" ? std::string("the provider no longer accepts the sign-in")
                                            : "the provider refused the sign-in (" + ShownErrorCode(error) + ")";
    return grant;
  }
  grant.reason = httpStatus >= 500 || httpStatus == 429
                     ? "the provider's token service is unavailable (" + std::to_string(httpStatus) + ")"
                     : "the provider's token service answered " + std::to_string(httpStatus);
  return grant;
}

bool AccessTokenDue(long long expiresAt, long long now) { return now + kRefreshMarginSeconds >= expiresAt; }

}  // namespace signin
