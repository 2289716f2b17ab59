#include "watch_set.h"

#include <algorithm>

namespace {

void Wipe(std::string& secret) {
  volatile char* p = secret.empty() ? nullptr : &secret[0];
  for (std::size_t i = 0; p && i < secret.size(); ++i) p[i] = 0;
}

// The watch was started for this account as it is now (compared in place: a set of 256 accounts is
// brought in line after every check).
bool StartedFor(const WatchLogin& login, const MailAccount& account) {
  return login.accountId == account.accountId && login.port == account.port && login.host == account.host &&
         login.username == account.username && login.password == account.password &&
         login.signedIn == account.SignedIn();
}

const WatchEntry* EntryFor(const std::vector<WatchEntry>& entries, uint32_t accountId) {
  for (const WatchEntry& entry : entries)
    if (entry.login.accountId == accountId) return &entry;
  return nullptr;
}

}  // namespace

WatchLogin LoginOf(const MailAccount& account) {
  return {account.accountId, account.host, account.username, account.password, account.port, account.SignedIn()};
}

WatchPlan PlanWatches(const std::vector<WatchEntry>& entries, const std::vector<MailAccount>& accounts) {
  WatchPlan plan;
  for (const WatchEntry& entry : entries) {
    const auto account = std::find_if(accounts.begin(), accounts.end(),
                                      [&](const MailAccount& a) { return a.accountId == entry.login.accountId; });
    const bool current = account != accounts.end() && StartedFor(entry.login, *account);
    if (!current && entry.watch) plan.stop.push_back(entry.watch);
  }
  for (const MailAccount& account : accounts) {
    const WatchEntry* entry = EntryFor(entries, account.accountId);
    if (!entry || !StartedFor(entry->login, account)) plan.start.push_back(LoginOf(account));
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
  if (plan.stop.empty() && plan.start.empty()) return;
  for (int watch : plan.stop) calls_.stop(watch);
  std::vector<WatchEntry> next;
  next.reserve(accounts.size());
  for (const MailAccount& account : accounts) {
    const auto kept = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const WatchEntry& entry) { return StartedFor(entry.login, account); });
    if (kept != entries_.end()) {
      next.push_back(*kept);  // a copy: the old entries' passwords are wiped below
      continue;
    }
    WatchEntry entry;
    entry.login = LoginOf(account);
    entry.watch = entry.login.signedIn ? 0 : calls_.start(entry.login);
    next.push_back(std::move(entry));
  }
  for (WatchEntry& entry : entries_) Wipe(entry.login.password);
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
    if (entry.watch) calls_.renew(entry.watch);
}

void WatchSet::RenewRefused() {
  for (const WatchEntry& entry : entries_)
    if (entry.watch && calls_.state(entry.watch) == WatchState::kLoginRefused) calls_.renew(entry.watch);
}

void WatchSet::StopAll() {
  for (WatchEntry& entry : entries_) Forget(entry);
  entries_.clear();
}

void WatchSet::Forget(WatchEntry& entry) {
  if (entry.watch) calls_.stop(entry.watch);
  entry.watch = 0;
  Wipe(entry.login.password);
}
