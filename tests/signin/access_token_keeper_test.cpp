// The access token a check uses: held while good, refreshed shortly before it ends or when the server
// refused it, rotated refresh tokens taken at once, and failures passed on without a retry.
#include <gtest/gtest.h>

#include "access_token_keeper.h"
#include "scripted_token_source.h"
#include "sign_in_result.h"

namespace {

using signin::TokenOutcome;

using signin_test::Failed;
using signin_test::Issued;
using signin_test::ScriptedSource;

}  // namespace

TEST(AccessTokenKeeper, HoldsATokenUntilShortlyBeforeItEnds) {
  ScriptedSource source;
  // Grants are handed out in order, one per request, so a refresh that comes too early shows up as
  // "at-2" where "at-1" is expected.
  source.grants = {Issued("at-1", 3600), Issued("at-2", 3600)};
  signin::SignInAccount account;
  account.refreshToken = "rt-1";
  signin::AccessToken held;
  auto first = signin::EnsureAccessToken(held, account, source, 1000);
  EXPECT_EQ(first.outcome, TokenOutcome::kIssued);
  EXPECT_EQ(first.accessToken, "at-1");
  EXPECT_FALSE(first.refreshTokenRotated);
  EXPECT_EQ(account.refreshToken, "rt-1");  // no rotation: the stored one stays
  // Issued at 1000 for 3600 seconds, the token ends at 4600. At 4539 it has 61 seconds left and is
  // reused without asking the source, which the request count confirms.
  EXPECT_EQ(signin::EnsureAccessToken(held, account, source, 1000 + 3600 - 61).accessToken, "at-1");
  EXPECT_EQ(source.askedWith.size(), 1u);
  // At 4540 exactly 60 seconds remain, and that already counts as too close to the end: the
  // boundary belongs to the refresh side.
  EXPECT_EQ(signin::EnsureAccessToken(held, account, source, 1000 + 3600 - 60).accessToken, "at-2");
  EXPECT_EQ(source.askedWith.size(), 2u);
}

TEST(AccessTokenKeeper, ARefusedTokenIsRefreshedAndARotatedRefreshTokenTakenAtOnce) {
  ScriptedSource source;
  source.grants = {Issued("at-1", 3600, "rt-2"), Issued("at-2", 3600, "rt-3")};
  signin::SignInAccount account;
  account.refreshToken = "rt-1";
  signin::AccessToken held;
  auto first = signin::EnsureAccessToken(held, account, source, 0);
  EXPECT_TRUE(first.refreshTokenRotated);
  EXPECT_EQ(account.refreshToken, "rt-2");
  // At time 10 the held token still has 3590 seconds to run, so the refused flag alone forces this
  // refresh.
  auto retry = signin::EnsureAccessToken(held, account, source, 10, /*refused=*/true);
  EXPECT_EQ(retry.accessToken, "at-2");
  EXPECT_TRUE(retry.refreshTokenRotated);
  EXPECT_EQ(source.askedWith, (std::vector<std::string>{"rt-1", "rt-2"}));  // the old one never again
  EXPECT_EQ(account.refreshToken, "rt-3");
}

TEST(AccessTokenKeeper, FailuresArePassedOnAndKeepTheRefreshToken) {
  for (const TokenOutcome outcome : {TokenOutcome::kSignInNeeded, TokenOutcome::kTemporaryFailure}) {
    ScriptedSource source;
    source.grants = {Failed(outcome, "why")};
    signin::SignInAccount account;
    account.refreshToken = "rt-1";
    signin::AccessToken held;
    // The held token ended at 5 and the call is made at 100, so the keeper has to ask the source
    // and meets the scripted failure.
    held.token = "at-old";
    held.expiresAt = 5;
    auto result = signin::EnsureAccessToken(held, account, source, 100);
    EXPECT_EQ(result.outcome, outcome);
    EXPECT_EQ(result.reason, "why");
    EXPECT_TRUE(result.accessToken.empty());
    EXPECT_TRUE(held.token.empty());  // an expired token is not offered again
    EXPECT_EQ(account.refreshToken, "rt-1");
    // One request per call, even for a temporary failure: trying again is left to the caller.
    EXPECT_EQ(source.askedWith.size(), 1u);
  }
}

TEST(SignInResult, OnlyASignedInResultChangesTheAccount) {
  using Outcome = signin::SignInResult::Outcome;
  for (const Outcome outcome : {Outcome::kRefused, Outcome::kCancelled, Outcome::kTimedOut, Outcome::kFailed}) {
    signin::SignInResult result;
    result.outcome = outcome;
    result.problem = "the reason";
    // Both forms of the refresh token are filled in, so a change to either one by an unsuccessful
    // result would be noticed.
    MailAccount account = NewMailAccount(1);
    account.refreshToken = "rt-old";
    account.storedRefreshToken = "dpapi:old";
    EXPECT_FALSE(signin::ApplySignInResult(result, account));
    EXPECT_EQ(account.refreshToken, "rt-old");
    EXPECT_EQ(account.storedRefreshToken, "dpapi:old");
    // The problem text is set for all four outcomes, but only a refusal or failure shows it; a
    // cancelled or timed-out sign-in reports that nothing was changed.
    const bool saysWhy = outcome == Outcome::kRefused || outcome == Outcome::kFailed;
    EXPECT_NE(signin::SignInStatusText(result).find(saysWhy ? "the reason" : "nothing was changed"), std::string::npos);
  }
  signin::SignInResult signedIn;
  signedIn.outcome = Outcome::kSignedIn;
  signedIn.refreshToken = "rt-new";
  signedIn.accessToken = "at-new";
  signedIn.expiresIn = 3600;
  signedIn.accessTokenExpiresAt = 4600;
  MailAccount account = NewMailAccount(1);
  account.storedRefreshToken = "dpapi:old";
  // The earlier access token ends at 9000, later than the new one at 4600, so the new one must win
  // because it is newer, not because it lasts longer.
  account.accessToken = "at-earlier-sign-in";
  account.accessTokenExpiresAt = 9000;
  EXPECT_TRUE(signin::ApplySignInResult(signedIn, account));
  EXPECT_TRUE(account.SignedIn());
  EXPECT_EQ(account.refreshToken, "rt-new");
  // The stored form belonged to the old refresh token; if it stayed, it would no longer match the
  // new one in memory.
  EXPECT_TRUE(account.storedRefreshToken.empty());
  EXPECT_EQ(signin::SignInStatusText(signedIn), "Signed in.");
  // The access token that came with the sign-in is the account's now: its first check uses it.
  EXPECT_EQ(account.accessToken, "at-new");
  EXPECT_EQ(account.accessTokenExpiresAt, 4600);
}
