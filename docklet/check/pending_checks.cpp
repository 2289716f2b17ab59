#include "pending_checks.h"

#include <algorithm>

void AddPendingCheck(std::vector<uint32_t>& pending, uint32_t accountId) {
  if (std::find(pending.begin(), pending.end(), accountId) == pending.end()) pending.push_back(accountId);
}

void AddPendingChecks(std::vector<uint32_t>& pending, const std::vector<MailAccount>& accounts) {
  for (const MailAccount& account : accounts) AddPendingCheck(pending, account.accountId);
}

std::vector<uint32_t> TakePendingChecks(std::vector<uint32_t>& pending, const std::vector<MailAccount>& accounts) {
  std::vector<uint32_t> due;
  for (const MailAccount& account : accounts)
    if (std::find(pending.begin(), pending.end(), account.accountId) != pending.end()) due.push_back(account.accountId);
  pending.clear();
  return due;
}
