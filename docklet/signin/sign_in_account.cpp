#include "sign_in_account.h"

#include "token_answer.h"

namespace signin {

SignInAccount::~SignInAccount() {
  WipeSecret(clientSecret);
  WipeSecret(refreshToken);
}

SignInAccount SignInAccountOf(const MailAccount& account) {
  SignInAccount copy;
  copy.host = account.host;
  copy.port = account.port;
  copy.username = account.username;
  copy.issuer = account.signInIssuer;
  copy.clientId = account.signInClientId;
  copy.clientSecret = account.signInClientSecret;
  copy.scope = account.signInScope;
  copy.refreshToken = account.refreshToken;
  return copy;
}

}  // namespace signin
