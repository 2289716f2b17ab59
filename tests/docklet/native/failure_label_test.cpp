// Each account keeps whether its last check failed, so a check of one account keeps the other
// accounts' " (failed: ...)" in the label, until a check of that account succeeds.
#include <gtest/gtest.h>

#include "check_rules.h"

namespace {

MailAccount Named(uint32_t id, const char* name) {
  MailAccount account = NewMailAccount(id);
  CopyText(account.name, name);
  return account;
}

std::string FinalLabel(const std::vector<MailAccount>& accounts) {
  return ConcludeCheck(TotalMessageCount(accounts), false, DefaultSettings(), DefaultLabels(),
                       FailedAccountNames(accounts))
      .finalLabel;
}

TEST(FailureLabel, ChecksOfOneAccountKeepTheOthersFailures) {
  std::vector<MailAccount> accounts = {Named(1, "Work"), Named(2, "Home"), Named(3, "Club")};
  const char lines[] = "Ann - Hi\0";
  // A check of every account: Work and Club fail.
  ApplyAccountAnswer(accounts[0], kNoAnswer, "refused\0", 9);
  ApplyAccountAnswer(accounts[1], 1, lines, sizeof lines);
  ApplyAccountAnswer(accounts[2], kNoAnswer, "timeout\0", 9);
  EXPECT_EQ(FinalLabel(accounts), "1 new e-mails (failed: Work, Club)");

  // A check of Home alone: the others stay named.
  ApplyAccountAnswer(accounts[1], 0, "", 0);
  EXPECT_EQ(FinalLabel(accounts), "no new e-mails (failed: Work, Club)");

  // Club fails again, then Work succeeds: only Club is named.
  ApplyAccountAnswer(accounts[2], kNoAnswer, "timeout\0", 9);
  ApplyAccountAnswer(accounts[0], 2, lines, sizeof lines);
  EXPECT_EQ(FinalLabel(accounts), "2 new e-mails (failed: Club)");

  // A removed account takes its failure with it.
  accounts.erase(accounts.begin() + 2);
  EXPECT_EQ(FinalLabel(accounts), "2 new e-mails");
  EXPECT_TRUE(FailedAccountNames(accounts).empty());
}

TEST(FailureLabel, ANewAccountHasNotFailed) { EXPECT_FALSE(NewMailAccount(1).lastCheckFailed); }

}  // namespace
