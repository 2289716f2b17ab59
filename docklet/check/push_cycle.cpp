#include "push_cycle.h"

#include <vector>

#include "check_cycle.h"
#include "instance.h"
#include "pending_checks.h"
#include "watch_calls.h"
#include "watch_set.h"

namespace {

void DeleteWatchSet(WatchSet* set) { delete set; }

// Checks the accounts now, or keeps them for when the running check ends.
void CheckAccounts(DockletInstance& instance, const std::vector<uint32_t>& accountIds) {
  if (instance.worker || !StartCheckOf(instance, accountIds))
    for (uint32_t accountId : accountIds) AddPendingCheck(instance.pendingChecks, accountId);
}

}  // namespace

void StartWatches(DockletInstance& instance) {
  if (!instance.mailLibrary.CanWatch() || !instance.notifyWindow) return;
  instance.watches = {new WatchSet(LibraryWatchCalls(instance.mailLibrary, instance.notifyWindow.get(), kWatchMessage)),
                      &DeleteWatchSet};
  SyncWatches(instance);
}

void SyncWatches(DockletInstance& instance) {
  if (instance.watches) instance.watches->Reconcile(instance.accounts);
}

void StopWatches(DockletInstance& instance) { instance.watches.reset(); }

void HandleWatchMessage(DockletInstance& instance, WPARAM watch, LPARAM what) {
  if (!instance.watches) return;
  const int number = static_cast<int>(watch);
  const uint32_t accountId = instance.watches->AccountOf(number);
  if (!accountId) return;  // a watch stopped meanwhile
  bool check = what == mail_library_api::kWatchChanged;
  if (what == mail_library_api::kWatchStatusChanged)
    check = instance.watches->StateChanged(number) == StateReaction::kCheckAccount;
  if (check) CheckAccounts(instance, {accountId});
}

void ContinueAfterCheck(DockletInstance& instance) {
  SyncWatches(instance);
  if (instance.worker || instance.pendingChecks.empty()) return;
  const std::vector<uint32_t> due = TakePendingChecks(instance.pendingChecks, instance.accounts);
  if (!due.empty()) CheckAccounts(instance, due);
}

void CheckEverythingNow(DockletInstance& instance) {
  if (instance.worker)
    AddPendingChecks(instance.pendingChecks, instance.accounts);
  else
    StartCheck(instance);
  if (instance.watches) instance.watches->RenewAll();
}

void CheckByHand(DockletInstance& instance) {
  if (instance.watches) instance.watches->RenewRefused();
  StartCheck(instance);
}
