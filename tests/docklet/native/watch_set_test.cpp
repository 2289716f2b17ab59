// The watch set's decisions against a scripted mail library: which accounts get a watch, which lose
// theirs, what is renewed, and what a changed watch state asks for.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scripted_watch_library.h"
#include "watch_set.h"

namespace {

// Fills every part of the login, so a test can change one at a time. The port doesn't decide
// whether the scripted library agrees to a watch; only the host name "pop" makes it refuse this
// account.
MailAccount Imap(uint32_t id, const char* host, const char* user = "ann", const char* password = "secret") {
  MailAccount account = NewMailAccount(id);
  CopyText(account.host, host);
  CopyText(account.username, user);
  CopyText(account.password, password);
  account.port = 143;
  return account;
}

using ScriptedLibrary = ScriptedWatchLibrary;
using Log = std::vector<std::string>;

TEST(WatchSet, FollowsTheAccountsThroughAddEditAndRemove) {
  ScriptedLibrary library;
  std::vector<MailAccount> accounts = {Imap(1, "a"), Imap(2, "pop"), Imap(3, "c")};
  {
    // The inner block ends the set while the library is still there: the calls given to the set
    // point into the library, and the set's destructor uses them to stop its watches.
    WatchSet set(library.Calls());
    set.Reconcile(accounts);
    // A refused start gives 0 and uses up no number, so the third account gets watch 2.
    EXPECT_EQ(library.Take(), (Log{"start a ann -> 1", "start pop -> 0", "start c ann -> 2"}));
    EXPECT_EQ(set.AccountOf(1), 1u);
    EXPECT_EQ(set.AccountOf(2), 3u);
    EXPECT_EQ(set.AccountOf(0), 0u) << "the unwatched account answers to no number";

    // Nothing changed (a check ended): nothing is asked, not even for the account that can't be watched.
    set.Reconcile(accounts);
    // The set keeps an entry with watch 0 for the refused account. Its login is still the same, so
    // it isn't tried again at every reconciliation.
    EXPECT_EQ(library.Take(), Log{});

    // An account's name and count are not its login: no new watch.
    CopyText(accounts[0].name, "Renamed");
    accounts[0].messageCount = 7;
    set.Reconcile(accounts);
    EXPECT_EQ(library.Take(), Log{});

    // Each part of the login restarts the watch.
    const auto edits = std::vector<void (*)(MailAccount&)>{
        [](MailAccount& a) { CopyText(a.host, "a2"); }, [](MailAccount& a) { CopyText(a.username, "bob"); },
        [](MailAccount& a) { CopyText(a.password, "other"); }, [](MailAccount& a) { a.port = 993; }};
    // Watches 1 and 2 are taken, so the four edits stop 1, 3, 4 and 5 and start 3, 4, 5 and 6. The
    // edits add up on the same account, and each round expects the number that the round before
    // left in the entry.
    int expectedStop = 1;
    for (auto edit : edits) {
      edit(accounts[0]);
      set.Reconcile(accounts);
      const Log log = library.Take();
      ASSERT_EQ(log.size(), 2u);
      EXPECT_EQ(log[0], "stop " + std::to_string(expectedStop)) << "the old watch goes first";
      EXPECT_EQ(log[1].rfind("start ", 0), 0u);
      expectedStop = set.Entries()[0].watch;
    }
    EXPECT_EQ(set.AccountOf(1), 0u) << "a stopped watch's late message finds no account";

    // The POP3 account becomes an IMAP one; the third is removed; a new one comes.
    CopyText(accounts[1].host, "b");
    accounts.erase(accounts.begin() + 2);
    accounts.push_back(Imap(4, "d"));
    set.Reconcile(accounts);
    // Stops come before starts. The account that had no watch only gets a start, because its entry
    // held 0 and there was nothing to stop.
    EXPECT_EQ(library.Take(), (Log{"stop 2", "start b ann -> 7", "start d ann -> 8"}));
    ASSERT_EQ(set.Entries().size(), 3u);
    EXPECT_EQ(set.Entries()[1].login.accountId, 2u);
    EXPECT_EQ(set.AccountOf(2), 0u);
  }
  EXPECT_EQ(library.Take(), (Log{"stop 6", "stop 7", "stop 8"})) << "the set's end stops every watch";
}

TEST(WatchSet, RenewsEveryWatchOrOnlyTheRefusedOnes) {
  ScriptedLibrary library;
  WatchSet set(library.Calls());
  // The accounts are a temporary that is gone after this call, so later calls can rely only on
  // what the set itself has kept. Watches 1, 2 and 3 belong to accounts 1, 3 and 4.
  set.Reconcile({Imap(1, "a"), Imap(2, "pop"), Imap(3, "c"), Imap(4, "d")});
  library.Take();
  library.states[1] = WatchState::kPushing;
  library.states[2] = WatchState::kLoginRefused;
  library.states[3] = WatchState::kNotAvailable;

  set.RenewRefused();
  EXPECT_EQ(library.Take(), Log{"renew 2"});
  // Renewing all doesn't look at the state of these password accounts: watch 3 is included
  // although the library reports it as not available.
  set.RenewAll();
  EXPECT_EQ(library.Take(), (Log{"renew 1", "renew 2", "renew 3"})) << "the unwatched account is not renewed";

  set.StopAll();
  EXPECT_EQ(library.Take(), (Log{"stop 1", "stop 2", "stop 3"}));
  // Stopped watches must not be renewed, since their numbers no longer mean anything to the
  // library.
  set.RenewAll();
  EXPECT_EQ(library.Take(), Log{});
}

TEST(WatchSet, AStateChangeChecksTheAccountWhenTheWatchBeginsPushingOrIsRefused) {
  struct Case {
    const char* name;
    std::vector<WatchState> states;  // what the library says at each status message
    // Holds one reaction for each state, at the same index; the loop below reads both lists with
    // one counter.
    std::vector<StateReaction> reactions;
  };
  using S = WatchState;
  const auto kCheck = StateReaction::kCheckAccount, kNothing = StateReaction::kNothing;
  // The answer depends on the change and not on the state alone. Pushing asks for a check when it
  // follows another state, but not when it is told twice in a row, so the set has to remember the
  // last state of each watch.
  const Case cases[] = {
      {"the first connect: changes before it went unannounced", {S::kPushing}, {kCheck}},
      {"a break and back: checked again", {S::kPushing, S::kConnecting, S::kPushing}, {kCheck, kNothing, kCheck}},
      {"the same state told twice asks once", {S::kPushing, S::kPushing}, {kCheck, kNothing}},
      {"a refused login: the check shows the failure", {S::kConnecting, S::kLoginRefused}, {kNothing, kCheck}},
      {"no IDLE: the minute check is all there is", {S::kNotAvailable}, {kNothing}},
      {"a watch the library no longer knows", {S::kUnknown}, {kNothing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new library and set for each case make the watch number 1 again and leave no remembered
    // state from the case before.
    ScriptedLibrary library;
    WatchSet set(library.Calls());
    set.Reconcile({Imap(1, "a")});
    for (std::size_t i = 0; i < c.states.size(); ++i) {
      // The state is set first because the message carries only the watch number.
      library.states[1] = c.states[i];
      EXPECT_EQ(set.StateChanged(1), c.reactions[i]) << "message " << i;
    }
    EXPECT_EQ(set.StateChanged(9), kNothing) << "a number that is not the set's";
  }
}

TEST(WatchSet, PlansNothingForAccountsInLine) {
  // The entries are built by hand, without a library, since PlanWatches only compares them with
  // the accounts and returns what to stop and start. The second entry keeps its default watch and
  // must still count as settled, because its login matches.
  std::vector<WatchEntry> entries(2);
  entries[0].login = LoginOf(Imap(1, "a"));
  entries[0].watch = 5;
  entries[1].login = LoginOf(Imap(2, "pop"));
  const WatchPlan same = PlanWatches(entries, {Imap(1, "a"), Imap(2, "pop")});
  EXPECT_TRUE(same.stop.empty());
  EXPECT_TRUE(same.start.empty());

  // With no accounts left both entries are out of date, but only watch 5 is there to be stopped.
  const WatchPlan gone = PlanWatches(entries, {});
  EXPECT_EQ(gone.stop, std::vector<int>{5}) << "an entry without a watch has nothing to stop";
  EXPECT_TRUE(gone.start.empty());
}

}  // namespace
