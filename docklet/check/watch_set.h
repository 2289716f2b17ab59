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
  std::string password;
  int32_t port = 0;
  // A signed-in account: the watches take a password only, so it is not watched (the minute check
  // and the checks by hand are all it gets); an entry without a number, kept until its login changes.
  bool signedIn = false;
  bool operator==(const WatchLogin&) const = default;
};

WatchLogin LoginOf(const MailAccount& account);

struct WatchCalls {
  // Starts watching; the watch number, or 0 when the account can't be watched.
  std::function<int(const WatchLogin& login)> start;
  std::function<void(int watch)> stop;
  std::function<void(int watch)> renew;
  std::function<WatchState(int watch)> state;
};

struct WatchEntry {
  WatchLogin login;
  int watch = 0;  // 0: the account can't be watched (not IMAP, bad settings); not asked again
  // The state last seen by StateChanged.
  WatchState lastState = WatchState::kConnecting;
};

// What brings the entries in line with the accounts: the watches to stop (their entries go), and the
// accounts to start watching (a new account, or one whose server or login changed).
struct WatchPlan {
  std::vector<int> stop;
  std::vector<WatchLogin> start;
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
  // Stops every watch and wipes the passwords it kept.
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
  // Resume, network back: every watch reconnects now.
  void RenewAll();
  // A check by hand: the watches stopped by a refused login try again.
  void RenewRefused();
  void StopAll();

  const std::vector<WatchEntry>& Entries() const { return entries_; }

 private:
  void Forget(WatchEntry& entry);

  WatchCalls calls_;
  std::vector<WatchEntry> entries_;
};
