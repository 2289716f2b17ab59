// The watch set's decisions for signed-in accounts against a scripted mail library: a watch once the
// account holds an access token, a new token handed over without a new watch, no watch without one,
// and refused watches that wait for a new token instead of being renewed with the old.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_watch_library.h"
#include "watch_set.h"

namespace {

using Log = std::vector<std::string>;

MailAccount SignedIn(uint32_t id, const char* host, const char* accessToken = "") {
  MailAccount account = NewMailAccount(id);
  CopyText(account.host, host);
  CopyText(account.username, "ann@example.org");
  CopyText(account.password, "kept from before the sign-in");
  account.port = 993;
  account.refreshToken = "rt-1";
  account.accessToken = accessToken;
  account.accessTokenExpiresAt = 3600;
  return account;
}

TEST(WatchSetSignedIn, StartsOnceTheAccountHoldsATokenAndHandsOverEachNewOne) {
  ScriptedWatchLibrary library;
  std::vector<MailAccount> accounts = {SignedIn(1, "a")};
  WatchSet set(library.Calls());
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{}) << "no token yet: the next check gets one";
  ASSERT_EQ(set.Entries().size(), 1u);
  EXPECT_EQ(set.Entries()[0].watch, 0);
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{});

  accounts[0].accessToken = "at-1";
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{"start-as a ann@example.org at-1 -> 1"});
  EXPECT_EQ(set.AccountOf(1), 1u);

  // A refreshed token goes to the running watch: no stop, no start.
  accounts[0].accessToken = "at-2";
  accounts[0].accessTokenExpiresAt = 7200;
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{"renew-with 1 at-2"});
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{}) << "handed over once";

  // What is no part of its login changes nothing: the password it kept, a token gone for a while (a
  // refresh that failed for now), its name.
  CopyText(accounts[0].password, "another");
  CopyText(accounts[0].name, "Work");
  accounts[0].accessToken.clear();
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{});
  EXPECT_EQ(set.AccountOf(1), 1u);
  accounts[0].accessToken = "at-2";
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{}) << "the watch holds that one already";

  // Its server is part of its login: a new watch, with the token it holds.
  CopyText(accounts[0].host, "b");
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), (Log{"stop 1", "start-as b ann@example.org at-2 -> 2"}));

  // Signed out: a password account, watched with its password.
  accounts[0].refreshToken.clear();
  accounts[0].accessToken.clear();
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), (Log{"stop 2", "start b ann@example.org -> 3"}));
}

TEST(WatchSetSignedIn, AnAccountWhoseSignInIsNeededGetsNoWatchAndNoToken) {
  ScriptedWatchLibrary library;
  std::vector<MailAccount> accounts = {SignedIn(1, "a", "at-1")};
  accounts[0].signInNeeded = true;
  WatchSet set(library.Calls());
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{});

  // Signed in again: its first check brings a token, and the watch starts.
  accounts[0].signInNeeded = false;
  accounts[0].refreshToken = "rt-2";
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{"start-as a ann@example.org at-1 -> 1"});

  // The provider refuses the sign-in later: the watch keeps what it has; nothing more is handed over.
  accounts[0].signInNeeded = true;
  accounts[0].accessToken = "at-stale";
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{});
}

TEST(WatchSetSignedIn, ALibraryWithoutTokenWatchesLeavesSignedInAccountsToTheMinuteCheck) {
  ScriptedWatchLibrary library;
  library.watchesAs = false;
  std::vector<MailAccount> accounts = {SignedIn(1, "a", "at-1")};
  WatchSet set(library.Calls());
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{"start a -> 0"});
  accounts[0].accessToken = "at-2";
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{}) << "neither asked again nor handed a token";
}

TEST(WatchSetSignedIn, ARefusedSignedInWatchWaitsForANewTokenInsteadOfARenewal) {
  ScriptedWatchLibrary library;
  std::vector<MailAccount> accounts = {SignedIn(1, "a", "at-1"), NewMailAccount(2)};
  CopyText(accounts[1].host, "p");
  CopyText(accounts[1].username, "bob");
  accounts[1].port = 143;
  WatchSet set(library.Calls());
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), (Log{"start-as a ann@example.org at-1 -> 1", "start p bob -> 2"}));
  library.states[1] = WatchState::kLoginRefused;
  library.states[2] = WatchState::kLoginRefused;
  EXPECT_EQ(set.StateChanged(1), StateReaction::kCheckAccount) << "the check refreshes the token";

  // A check by hand, a resume: the password watch tries again; the same token would be refused again.
  set.RenewRefused();
  EXPECT_EQ(library.Take(), Log{"renew 2"});
  set.RenewAll();
  EXPECT_EQ(library.Take(), Log{"renew 2"});

  // The check brought a new token: handed over, and the library reconnects the watch with it.
  accounts[0].accessToken = "at-2";
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), Log{"renew-with 1 at-2"});
  library.states[1] = WatchState::kPushing;
  set.RenewAll();
  EXPECT_EQ(library.Take(), (Log{"renew 1", "renew 2"})) << "a pushing signed-in watch is renewed as any";
}

TEST(WatchSetSignedIn, ATokenTheWatchDidNotTakeIsOfferedAgainAtTheNextReconciliation) {
  ScriptedWatchLibrary library;
  std::vector<MailAccount> accounts = {SignedIn(1, "a", "at-1")};
  WatchSet set(library.Calls());
  set.Reconcile(accounts);
  library.Take();
  library.states.erase(1);  // the library no longer knows the watch: RenewWatchWith answers 0
  accounts[0].accessToken = "at-2";
  set.Reconcile(accounts);
  set.Reconcile(accounts);
  EXPECT_EQ(library.Take(), (Log{"renew-with 1 at-2", "renew-with 1 at-2"}));
  EXPECT_EQ(set.Entries()[0].login.secret, "at-1");
}

}  // namespace
