// What the plain sign-in tests share: a token source that answers each refresh with the next grant of
// its script and notes the refresh token it was asked with, and the grants such a script holds.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "token_source.h"

namespace signin_test {

class ScriptedSource : public signin::TokenSource {
 public:
  std::deque<signin::TokenGrant> grants;
  std::vector<std::string> askedWith;
  // Past the script's end: a temporary failure, as a provider that no longer answers.
  signin::TokenGrant Refresh(const signin::SignInAccount& account) override {
    askedWith.push_back(account.refreshToken);
    if (grants.empty()) return {};
    signin::TokenGrant next = grants.front();
    grants.pop_front();
    return next;
  }
};

inline signin::TokenGrant Issued(const std::string& access, long long lifetime, const std::string& refresh = "") {
  signin::TokenGrant grant;
  grant.outcome = signin::TokenOutcome::kIssued;
  grant.accessToken = access;
  grant.expiresIn = lifetime;
  grant.refreshToken = refresh;
  return grant;
}

inline signin::TokenGrant Failed(signin::TokenOutcome outcome, const std::string& reason) {
  signin::TokenGrant grant;
  grant.outcome = outcome;
  grant.reason = reason;
  return grant;
}

}  // namespace signin_test
