// The instance's push watches, one entry per account, as plain code: which watch belongs to which
// account, the login it was started with, and the decisions that keep the entries in line with the
// accounts. The calls into the mail library come in as functions (watch_calls.h binds the library's
// exports; the native tests give scripted ones). Used on the dock's thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings.h"

// What a watch says of itself.
enum class WatchState { kPushing, kConnecting, kNotAvailable, kLoginRefused, kUnknown };

// An account's server and login, as a watch was started with them.
struct WatchLogin {
  uint32_t accountId = 0;
  std::string host;
  std::string username;
  // The password; for a signed-in account the access token the watch was last handed (which is no
  // part of the login: a new one is handed over, the watch stays).
  std::string secret;
  int32_t port = 0;
  // A signed-in account, watched with its access token (WatchMailAs) once it holds one.
  bool signedIn = false;
  bool operator==(const WatchLogin&) const = default;
};

WatchLogin LoginOf(const MailAccount& account);

struct WatchCalls {
  // Starts watching (a signed-in login with its access token); the watch number, or 0 when the
  // account can't be watched.
  std::function<int(const WatchLogin& login)> start;
  std::function<void(int watch)> stop;
  std::function<void(int watch)> renew;
  std::function<WatchState(int watch)> state;
  // Hands a watch the secret it logs in with next (a refreshed access token); false when the watch
  // did not take it. May be empty: then signed-in watches keep their first token.
  std::function<bool(int watch, const std::string& secret)> renewWith;
};

struct WatchEntry {
  WatchLogin login;
  int watch = 0;  // 0: the account can't be watched (not IMAP, bad settings); not asked again
  // A signed-in account that held no access token yet (or whose sign-in is needed): no number, and
  // started once it holds one (the next check gets it).
  bool awaitingToken = false;
  // The state last seen by StateChanged.
  WatchState lastState = WatchState::kConnecting;
};

// What brings the entries in line with the accounts: the watches to stop (their entries go), the
// accounts to start watching (a new account, one whose server or login changed, a signed-in one that
// now holds its first access token), and the watches of signed-in accounts that hold another access
// token than the watch was handed (it is handed over; the watch stays).
struct WatchPlan {
  std::vector<int> stop;
  std::vector<WatchLogin> start;
  std::vector<int> handOver;
  WatchPlan() = default;
  WatchPlan(const WatchPlan&) = default;
  WatchPlan& operator=(const WatchPlan&) = default;
  WatchPlan(WatchPlan&&) = default;
  WatchPlan& operator=(WatchPlan&&) = default;
  ~WatchPlan();  // wipes the secrets of `start`
};
WatchPlan PlanWatches(const std::vector<WatchEntry>& entries, const std::vector<MailAccount>& accounts);

// What a changed state of a watch asks for.
enum class StateReaction {
  kNothing,
  // The account is checked now: the watch began pushing (changes before it went unannounced: the
  // first connect ran beside the last check, a reconnect followed a break), or its login was refused
  // (the check then shows the failure as any check does).
  kCheckAccount,
};
StateReaction ReactToState(const WatchEntry& entry, WatchState now);

class WatchSet {
 public:
  explicit WatchSet(WatchCalls calls) : calls_(std::move(calls)) {}
  // Stops every watch and wipes the secrets it kept.
  ~WatchSet();
  WatchSet(const WatchSet&) = delete;
  WatchSet& operator=(const WatchSet&) = delete;

  // New or edited accounts get a new watch (an edited one's old watch is stopped first), removed ones
  // lose theirs; the entries follow the accounts' order.
  void Reconcile(const std::vector<MailAccount>& accounts);
  // The account the watch was started for; 0 when it is none of this set's (any more).
  uint32_t AccountOf(int watch) const;
  // A watch said its state changed: what to do about it (the state is asked afresh).
  StateReaction StateChanged(int watch);
  // Resume, network back: every watch reconnects now, but a signed-in one refused with its token.
  void RenewAll();
  // A check by hand: the watches stopped by a refused password login try again. A refused signed-in
  // watch waits for a new access token instead (the check refreshes it): the same one is refused again.
  void RenewRefused();
  void StopAll();

  const std::vector<WatchEntry>& Entries() const { return entries_; }

 private:
  void Forget(WatchEntry& entry);
  // A refused signed-in watch, whose token the same renewal would only offer again.
  bool RefusedWithToken(const WatchEntry& entry) const;
  // Hands the entry's watch the account's access token when it is another than the watch holds.
  void HandOver(WatchEntry& entry, const MailAccount& account);

  WatchCalls calls_;
  std::vector<WatchEntry> entries_;
};
