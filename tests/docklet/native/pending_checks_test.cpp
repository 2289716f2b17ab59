// The accounts that wait for a check of their own while another check runs.
#include <gtest/gtest.h>

#include "pending_checks.h"

namespace {

std::vector<MailAccount> Accounts(std::initializer_list<uint32_t> ids) {
  std::vector<MailAccount> accounts;
  for (uint32_t id : ids) accounts.push_back(NewMailAccount(id));
  return accounts;
}

TEST(PendingChecks, EachAccountWaitsOnceAndComesOutInTheAccountsOrder) {
  std::vector<uint32_t> pending;
  AddPendingCheck(pending, 3);
  AddPendingCheck(pending, 1);
  AddPendingCheck(pending, 3);  // a second change of the same account while the check runs
  EXPECT_EQ(pending.size(), 2u);
  EXPECT_EQ(TakePendingChecks(pending, Accounts({1, 2, 3})), (std::vector<uint32_t>{1, 3}));
  EXPECT_TRUE(pending.empty());
  EXPECT_TRUE(TakePendingChecks(pending, Accounts({1, 2, 3})).empty());
}

TEST(PendingChecks, AnAccountRemovedWhileWaitingIsNotChecked) {
  std::vector<uint32_t> pending;
  AddPendingCheck(pending, 2);
  AddPendingCheck(pending, 5);
  EXPECT_EQ(TakePendingChecks(pending, Accounts({1, 5})), (std::vector<uint32_t>{5}));
  EXPECT_TRUE(pending.empty()) << "the removed account does not wait for ever";
}

TEST(PendingChecks, EveryAccountAtOnce) {
  std::vector<uint32_t> pending = {2};
  AddPendingChecks(pending, Accounts({1, 2, 3}));
  EXPECT_EQ(TakePendingChecks(pending, Accounts({1, 2, 3})), (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
