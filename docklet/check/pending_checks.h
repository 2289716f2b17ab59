// The accounts waiting for a check of their own while another check runs (a watch announced a change
// meanwhile), as plain code on a list the instance keeps.
#pragma once
#include <cstdint>
#include <vector>

#include "settings.h"

// Adds the account unless it waits already.
void AddPendingCheck(std::vector<uint32_t>& pending, uint32_t accountId);
// Adds every account.
void AddPendingChecks(std::vector<uint32_t>& pending, const std::vector<MailAccount>& accounts);
// The waiting accounts that still exist, in the accounts' order; the list is emptied.
std::vector<uint32_t> TakePendingChecks(std::vector<uint32_t>& pending, const std::vector<MailAccount>& accounts);
