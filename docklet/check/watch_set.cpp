#include "watch_set.h"

#include <algorithm>

namespace {

void Wipe(std::string& secret) {
  volatile char* p = secret.empty() ? nullptr : &secret[0];
  for (std::size_t i = 0; p && i < secret.size(); ++i) p[i] = 0;
}

// The watch was started for this account as it is now (compared in place: a set of 256 accounts is
// brought in line after every check). A signed-in account's access token is no part of its login
// (nor is the password it kept from before its sign-in).
bool StartedFor(const WatchLogin& login, const MailAccount& account) {
  return login.accountId == account.accountId && login.port == account.port && login.host == account.host &&
         login.username == account.username && login.signedIn == account.SignedIn() &&
         (login.signedIn || login.secret == account.password);
}

bool HoldsToken(const MailAccount& account) { return !account.accessToken.empty() && !account.signInNeeded; }

// The entry stands for the account as it is now: the same login, and not waiting for a token the
// account now holds.
bool InLine(const WatchEntry& entry, const MailAccount& account) {
  return StartedFor(entry.login, account) && !(entry.awaitingToken && HoldsToken(account));
}

bool TokenToHandOver(const WatchEntry& entry, const MailAccount& account) {
  return entry.watch && entry.login.signedIn && HoldsToken(account) && account.accessToken != entry.login.secret;
}

const WatchEntry* EntryFor(const std::vector<WatchEntry>& entries, uint32_t accountId) {
  for (const WatchEntry& entry : entries)
    if (entry.login.accountId == accountId) return &entry;
  return nullptr;
}

}  // namespace

WatchLogin LoginOf(const MailAccount& account) {
  const bool signedIn = account.SignedIn();
  return {account.accountId,
          account.host,
          account.username,
          signedIn ? (HoldsToken(account) ? account.accessToken : std::string()) : std::string(account.password),
          account.port,
          signedIn};
}

WatchPlan::~WatchPlan() {
  for (WatchLogin& login : start) Wipe(login.secret);
}

WatchPlan PlanWatches(const std::vector<WatchEntry>& entries, const std::vector<MailAccount>& accounts) {
  WatchPlan plan;
  for (const WatchEntry& entry : entries) {
    const auto account = std::find_if(accounts.begin(), accounts.end(),
                                      [&](const MailAccount& a) { return a.accountId == entry.login.accountId; });
    const bool current = account != accounts.end() && InLine(entry, *account);
    if (!current && entry.watch) plan.stop.push_back(entry.watch);
  }
  for (const MailAccount& account : accounts) {
    const WatchEntry* entry = EntryFor(entries, account.accountId);
    if (!entry || !InLine(*entry, account))
      plan.start.push_back(LoginOf(account));
    else if (TokenToHandOver(*entry, account))
      plan.handOver.push_back(entry->watch);
  }
  return plan;
}

StateReaction ReactToState(const WatchEntry& entry, WatchState now) {
  if (now == entry.lastState) return StateReaction::kNothing;
  return now == WatchState::kPushing || now == WatchState::kLoginRefused ? StateReaction::kCheckAccount
                                                                         : StateReaction::kNothing;
}

WatchSet::~WatchSet() { StopAll(); }

void WatchSet::Reconcile(const std::vector<MailAccount>& accounts) {
  const WatchPlan plan = PlanWatches(entries_, accounts);
  if (plan.stop.empty() && plan.start.empty()) {
    if (plan.handOver.empty()) return;
    for (WatchEntry& entry : entries_) {
      const auto account = std::find_if(accounts.begin(), accounts.end(),
                                        [&](const MailAccount& a) { return a.accountId == entry.login.accountId; });
      if (account != accounts.end()) HandOver(entry, *account);
    }
    return;
  }
  for (int watch : plan.stop) calls_.stop(watch);
  std::vector<WatchEntry> next;
  next.reserve(accounts.size());
  for (const MailAccount& account : accounts) {
    const auto kept =
        std::find_if(entries_.begin(), entries_.end(), [&](const WatchEntry& entry) { return InLine(entry, account); });
    if (kept != entries_.end()) {
      next.push_back(*kept);  // a copy: the old entries' secrets are wiped below
      HandOver(next.back(), account);
      continue;
    }
    WatchEntry entry;
    entry.login = LoginOf(account);
    entry.awaitingToken = entry.login.signedIn && entry.login.secret.empty();
    entry.watch = entry.awaitingToken ? 0 : calls_.start(entry.login);
    next.push_back(std::move(entry));
  }
  for (WatchEntry& entry : entries_) Wipe(entry.login.secret);
  entries_ = std::move(next);
}

uint32_t WatchSet::AccountOf(int watch) const {
  if (watch <= 0) return 0;
  for (const WatchEntry& entry : entries_)
    if (entry.watch == watch) return entry.login.accountId;
  return 0;
}

StateReaction WatchSet::StateChanged(int watch) {
  for (WatchEntry& entry : entries_) {
    if (watch <= 0 || entry.watch != watch) continue;
    const WatchState now = calls_.state(watch);
    const StateReaction reaction = ReactToState(entry, now);
    entry.lastState = now;
    return reaction;
  }
  return StateReaction::kNothing;
}

void WatchSet::RenewAll() {
  for (const WatchEntry& entry : entries_)
    if (entry.watch && !RefusedWithToken(entry)) calls_.renew(entry.watch);
}

void WatchSet::RenewRefused() {
  for (const WatchEntry& entry : entries_)
    if (entry.watch && !entry.login.signedIn && calls_.state(entry.watch) == WatchState::kLoginRefused)
      calls_.renew(entry.watch);
}

bool WatchSet::RefusedWithToken(const WatchEntry& entry) const {
  return entry.login.signedIn && calls_.state(entry.watch) == WatchState::kLoginRefused;
}

void WatchSet::HandOver(WatchEntry& entry, const MailAccount& account) {
  if (!TokenToHandOver(entry, account) || !calls_.renewWith || !calls_.renewWith(entry.watch, account.accessToken))
    return;
  Wipe(entry.login.secret);
  entry.login.secret = account.accessToken;
}

void WatchSet::StopAll() {
  for (WatchEntry& entry : entries_) Forget(entry);
  entries_.clear();
}

void WatchSet::Forget(WatchEntry& entry) {
  if (entry.watch) calls_.stop(entry.watch);
  entry.watch = 0;
  Wipe(entry.login.secret);
}
