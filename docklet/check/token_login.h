// The login of a signed-in account on a worker's thread (the check worker, the previewer's Get and
// Delete): an access token that is good for the call, refreshed shortly before it ends, and refreshed
// once more and the call repeated once when the server refuses it. What the provider handed out comes
// back with the answer, for the user-interface thread to keep (KeepTokenReturn). Plain code: the token
// source and the mail call are given.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "settings.h"
#include "sign_in_account.h"
#include "token_source.h"

// What a worker takes along for a signed-in account: copies made on the user-interface thread.
struct TokenLogin {
  signin::SignInAccount account;    // its refresh token as stored when the worker was asked
  signin::AccessToken accessToken;  // the one the account held (empty: none yet)
};

TokenLogin TokenLoginOf(const MailAccount& account);

// What comes back with the answer.
struct TokenReturn {
  signin::AccessToken accessToken;  // the token held after the call (empty when none is good)
  std::string rotatedRefreshToken;  // the provider rotated the refresh token: store it now
  bool signInNeeded = false;        // the provider refused the refresh token
  TokenReturn() = default;
  TokenReturn(const TokenReturn&) = default;
  TokenReturn& operator=(const TokenReturn&) = default;
  TokenReturn(TokenReturn&&) = default;
  TokenReturn& operator=(TokenReturn&&) = default;
  ~TokenReturn();
};

// One mail call with the access token; returns the library's result (kLoginRefused when the server
// refused the token).
using BearerCall = std::function<int32_t(const std::string& accessToken)>;

// What the mail calls return when the server refused the token (mail_library_api::kLoginRefused).
constexpr int32_t kTokenRefusedResult = -2;

// Makes `call` with a good access token: the held one while it is, else one refresh. When the server
// refuses the token, one refresh and one more call; a token refused again is a failed call. Returns
// the call's result, or -1 when no token could be had or the server refused even a fresh one (`reason`
// then says why: the refresh was refused, or passed, as the provider said). `now` gives seconds on
// the clock the held tokens' ends are counted in.
int32_t CallWithAccessToken(const TokenLogin& login, signin::TokenSource& source, const std::function<long long()>& now,
                            const BearerCall& call, TokenReturn& back, std::string& reason);

// User-interface thread: keeps in `account` what a worker brought back, when the account still holds
// `askedRefreshToken` (otherwise it was signed in anew meanwhile, or another worker's rotation came
// first, and what this worker got is dropped). True when the refresh token changed, so that the
// settings file must store it at once.
bool KeepTokenReturn(MailAccount& account, const std::string& askedRefreshToken, const TokenReturn& back);

// The words the label gives accounts whose sign-in is needed: " (sign-in needed: A, B)".
constexpr char kSignInNeededLabel[] = "sign-in needed";
