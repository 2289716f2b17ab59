// A signed-in account's login on a worker, with a scripted provider and a scripted mail call: which
// access token each call gets, when the provider is asked, what comes back for the user-interface
// thread, and what it keeps of it; the label's "sign-in needed"; no watch for a signed-in account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_rules.h"
#include "scripted_token_source.h"
#include "sign_in_result.h"
#include "token_login.h"
#include "watch_set.h"

namespace {

using signin::TokenOutcome;

using signin_test::Failed;
using signin_test::Issued;
using signin_test::ScriptedSource;

// The server: answers each call with the next result and notes the token it was given.
struct ScriptedServer {
  std::deque<int32_t> results;
  std::vector<std::string> tokens;
  BearerCall Call() {
    return [this](const std::string& token) {
      tokens.push_back(token);
      const int32_t next = results.empty() ? -1 : results.front();
      if (!results.empty()) results.pop_front();
      return next;
    };
  }
};

TokenLogin LoginWith(const std::string& refresh, const std::string& access = "", long long expiresAt = 0) {
  TokenLogin login;
  login.account.refreshToken = refresh;
  login.accessToken.token = access;
  login.accessToken.expiresAt = expiresAt;
  return login;
}

const auto kNow = [] { return 1000LL; };

struct Case {
  const char* name;
  TokenLogin login;
  std::deque<signin::TokenGrant> grants;
  std::deque<int32_t> results;
  int32_t expected;
  std::vector<std::string> tokensSent;
  std::vector<std::string> refreshedWith;
  std::string heldAfter;
  std::string rotated;
  bool signInNeeded;
  std::string reasonStart;
};

TEST(TokenLogin, EachCallGetsAGoodTokenAndARefusalIsRetriedOnce) {
  const Case cases[] = {
      {"a held token that is good is used as it is",
       LoginWith("rt-1", "at-held", 5000),
       {},
       {3},
       3,
       {"at-held"},
       {},
       "at-held",
       "",
       false,
       ""},
      {"a token due is refreshed before the call; the rotated refresh token comes back",
       LoginWith("rt-1", "at-old", 1030),
       {Issued("at-new", 3600, "rt-2")},
       {0},
       0,
       {"at-new"},
       {"rt-1"},
       "at-new",
       "rt-2",
       false,
       ""},
      {"no token yet: one refresh",
       LoginWith("rt-1"),
       {Issued("at-1", 3600)},
       {5},
       5,
       {"at-1"},
       {"rt-1"},
       "at-1",
       "",
       false,
       ""},
      {"refused mid-session: one refresh and one more call",
       LoginWith("rt-1", "at-held", 5000),
       {Issued("at-fresh", 3600, "rt-2")},
       {kTokenRefusedResult, 2},
       2,
       {"at-held", "at-fresh"},
       {"rt-1"},
       "at-fresh",
       "rt-2",
       false,
       ""},
      {"both refreshes rotate: the second asks with the first's token, the last comes back",
       LoginWith("rt-1"),
       {Issued("at-1", 3600, "rt-2"), Issued("at-2", 3600, "rt-3")},
       {kTokenRefusedResult, 1},
       1,
       {"at-1", "at-2"},
       {"rt-1", "rt-2"},
       "at-2",
       "rt-3",
       false,
       ""},
      {"a fresh token refused again is a failed call, not a loop",
       LoginWith("rt-1", "at-held", 5000),
       {Issued("at-fresh", 3600)},
       {kTokenRefusedResult, kTokenRefusedResult},
       -1,
       {"at-held", "at-fresh"},
       {"rt-1"},
       "",
       "",
       false,
       "the server refused"},
      {"the refresh refused: sign-in needed, no call",
       LoginWith("rt-1"),
       {Failed(TokenOutcome::kSignInNeeded, "invalid_grant")},
       {},
       -1,
       {},
       {"rt-1"},
       "",
       "",
       true,
       "sign-in needed: invalid_grant"},
      {"the provider away: a failed call, no call, the tokens kept",
       LoginWith("rt-1"),
       {Failed(TokenOutcome::kTemporaryFailure, "no answer from the provider")},
       {},
       -1,
       {},
       {"rt-1"},
       "",
       "",
       false,
       "no answer from the provider"},
      {"refused, then the refresh refused: sign-in needed",
       LoginWith("rt-1", "at-held", 5000),
       {Failed(TokenOutcome::kSignInNeeded, "invalid_grant")},
       {kTokenRefusedResult},
       -1,
       {"at-held"},
       {"rt-1"},
       "",
       "",
       true,
       "sign-in needed"},
  };
  for (const Case& c : cases) {
    ScriptedSource source;
    source.grants = c.grants;
    ScriptedServer server;
    server.results = c.results;
    TokenReturn back;
    std::string reason;
    EXPECT_EQ(CallWithAccessToken(c.login, source, kNow, server.Call(), back, reason), c.expected) << c.name;
    EXPECT_EQ(server.tokens, c.tokensSent) << c.name;
    EXPECT_EQ(source.askedWith, c.refreshedWith) << c.name;
    EXPECT_EQ(back.accessToken.token, c.heldAfter) << c.name;
    EXPECT_EQ(back.rotatedRefreshToken, c.rotated) << c.name;
    EXPECT_EQ(back.signInNeeded, c.signInNeeded) << c.name;
    EXPECT_EQ(reason.substr(0, c.reasonStart.size()), c.reasonStart) << c.name;
    // The login's own copies are never changed: the user-interface thread compares with them.
    EXPECT_EQ(c.login.account.refreshToken, "rt-1") << c.name;
  }
}

TEST(TokenLogin, TheHeldTokenEndsAtTheLifetimeTheProviderGave) {
  ScriptedSource source;
  source.grants = {Issued("at-1", 600)};
  ScriptedServer server;
  server.results = {1};
  TokenReturn back;
  std::string reason;
  CallWithAccessToken(LoginWith("rt-1"), source, kNow, server.Call(), back, reason);
  EXPECT_EQ(back.accessToken.expiresAt, 1600);
}

MailAccount SignedIn(uint32_t id, const char* name, const std::string& refresh) {
  MailAccount account = NewMailAccount(id);
  CopyText(account.name, name);
  CopyText(account.host, "imaps://mail.example.org");
  CopyText(account.username, "ann@example.org");
  account.port = 993;
  account.refreshToken = refresh;
  account.storedRefreshToken = "dpapi:old";
  return account;
}

TokenReturn Returned(const std::string& access, long long end, const std::string& rotated, bool needed) {
  TokenReturn back;
  back.accessToken.token = access;
  back.accessToken.expiresAt = end;
  back.rotatedRefreshToken = rotated;
  back.signInNeeded = needed;
  return back;
}

TEST(TokenLogin, TheUserInterfaceThreadKeepsWhatCameBack) {
  // A rotation: the new refresh token replaces the old one, whose protected form goes; store now.
  MailAccount account = SignedIn(1, "Work", "rt-1");
  EXPECT_TRUE(KeepTokenReturn(account, "rt-1", Returned("at-1", 4600, "rt-2", false)));
  EXPECT_EQ(account.refreshToken, "rt-2");
  EXPECT_TRUE(account.storedRefreshToken.empty());
  EXPECT_EQ(account.accessToken, "at-1");
  EXPECT_EQ(account.accessTokenExpiresAt, 4600);

  // No rotation: nothing to store; the access token is kept for the next call.
  EXPECT_FALSE(KeepTokenReturn(account, "rt-2", Returned("at-2", 5000, "", false)));
  EXPECT_EQ(account.refreshToken, "rt-2");
  EXPECT_EQ(account.accessToken, "at-2");

  // Asked with a refresh token the account no longer holds (signed in anew meanwhile, or another
  // worker's rotation came first): nothing of it is kept.
  EXPECT_FALSE(KeepTokenReturn(account, "rt-1", Returned("at-x", 9000, "rt-x", true)));
  EXPECT_EQ(account.refreshToken, "rt-2");
  EXPECT_EQ(account.accessToken, "at-2");
  EXPECT_FALSE(account.signInNeeded);

  // The provider away: the refresh token stays, no access token is held.
  EXPECT_FALSE(KeepTokenReturn(account, "rt-2", Returned("", 0, "", false)));
  EXPECT_EQ(account.refreshToken, "rt-2");
  EXPECT_TRUE(account.accessToken.empty());
  EXPECT_FALSE(account.signInNeeded);

  // Refused: sign-in needed and no access token; the refresh token is kept (a registration fixed by
  // hand in the settings file may let it in again at the next start).
  account.accessToken = "at-3";
  EXPECT_FALSE(KeepTokenReturn(account, "rt-2", Returned("", 0, "", true)));
  EXPECT_TRUE(account.signInNeeded);
  EXPECT_TRUE(account.accessToken.empty());
  EXPECT_EQ(account.refreshToken, "rt-2");

  // A token that a worker asked before the refusal still brings a good one: the sign-in holds again.
  EXPECT_FALSE(KeepTokenReturn(account, "rt-2", Returned("at-4", 8000, "", false)));
  EXPECT_FALSE(account.signInNeeded);

  // A password account keeps nothing of the kind.
  MailAccount password = NewMailAccount(2);
  EXPECT_FALSE(KeepTokenReturn(password, "", Returned("at-5", 8000, "rt-5", false)));
  EXPECT_TRUE(password.refreshToken.empty());
  EXPECT_TRUE(password.accessToken.empty());
}

TEST(TokenLogin, TheLabelNamesTheAccountsWhoseSignInIsNeededApartFromTheFailed) {
  std::vector<MailAccount> accounts = {SignedIn(1, "Work", "rt-1"), SignedIn(2, "Home", "rt-2"),
                                       SignedIn(3, "Club", "rt-3")};
  accounts[0].signInNeeded = true;
  accounts[0].lastCheckFailed = true;  // a refused sign-in is not named twice
  accounts[2].lastCheckFailed = true;
  const auto label = [&] {
    return ConcludeCheck(TotalMessageCount(accounts), false, DefaultSettings(), DefaultLabels(),
                         FailedAccountNames(accounts), SignInNeededNames(accounts))
        .finalLabel;
  };
  EXPECT_EQ(label(), "no new e-mails (sign-in needed: Work) (failed: Club)");
  accounts[0].lastCheckFailed = false;  // as the check cycle leaves it
  accounts[2].lastCheckFailed = false;
  accounts[1].signInNeeded = true;
  EXPECT_EQ(label(), "no new e-mails (sign-in needed: Work, Home)");
  // Signed in anew: the account is named no more.
  signin::SignInResult result;
  result.outcome = signin::SignInResult::Outcome::kSignedIn;
  result.refreshToken = "rt-new";
  accounts[0].accessToken = "at-old";
  ASSERT_TRUE(signin::ApplySignInResult(result, accounts[0]));
  EXPECT_FALSE(accounts[0].signInNeeded);
  EXPECT_TRUE(accounts[0].accessToken.empty());
  EXPECT_EQ(label(), "no new e-mails (sign-in needed: Home)");
}

// Before its first check a signed-in account holds no access token: its watch waits for one.
TEST(TokenLogin, ASignedInAccountWithoutAnAccessTokenGetsNoWatchYet) {
  std::vector<std::string> started;
  WatchCalls calls{[&](const WatchLogin& login) {
                     started.push_back(login.host);
                     return static_cast<int>(started.size());
                   },
                   [](int) {}, [](int) {}, [](int) { return WatchState::kConnecting; }, nullptr};
  MailAccount password = NewMailAccount(1);
  CopyText(password.host, "imaps://password.example.org");
  password.port = 993;
  std::vector<MailAccount> accounts = {password, SignedIn(2, "Work", "rt-1")};
  WatchSet set(calls);
  set.Reconcile(accounts);
  EXPECT_EQ(started, (std::vector<std::string>{"imaps://password.example.org"}));
  // Nor is it asked again at every reconciliation, as long as its login stays.
  set.Reconcile(accounts);
  EXPECT_EQ(started.size(), 1u);
  // Signed out (its token gone): a password account like any other, watched.
  accounts[1].refreshToken.clear();
  set.Reconcile(accounts);
  EXPECT_EQ(started.size(), 2u);
}

}  // namespace
