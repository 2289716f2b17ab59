// What a sign-in and a token refresh need of one account: its server (which picks the provider), the
// application registration it signs in with, and its refresh token. Copies, so that a worker thread
// can hold them while the account changes on the user-interface thread.
#pragma once
#include <string>

#include "settings.h"

namespace signin {

struct SignInAccount {
  std::string host;
  int port = 0;
  std::string username;
  std::string issuer;  // empty: the provider table picks it by host
  std::string clientId;
  std::string clientSecret;  // empty where the provider needs none
  std::string scope;         // empty: the provider's own
  std::string refreshToken;  // empty before the first sign-in
  SignInAccount() = default;
  SignInAccount(const SignInAccount&) = default;
  SignInAccount& operator=(const SignInAccount&) = default;
  SignInAccount(SignInAccount&&) = default;
  SignInAccount& operator=(SignInAccount&&) = default;
  ~SignInAccount();
};

SignInAccount SignInAccountOf(const MailAccount& account);

}  // namespace signin
