#include "check_rules.h"

#include <cstring>
#include <utility>

#include "label.h"

bool ApplyAccountAnswer(MailAccount& account, int32_t result, const char* lines, std::size_t linesSize, const char* ids,
                        std::size_t idsSize) {
  account.lastCheckFailed = result == kNoAnswer;
  if (result == kNoAnswer) return false;
  account.messageIds = SplitTerminated(ids, idsSize);
  const int32_t previous = account.messageCount;
  account.messageCount = result;
  const std::size_t size = linesSize < sizeof account.headerList ? linesSize : sizeof account.headerList;
  std::memcpy(account.headerList, lines, size);
  if (size < sizeof account.headerList) std::memset(account.headerList + size, 0, sizeof account.headerList - size);
  account.headerList[sizeof account.headerList - 1] = '\0';
  return result > previous;
}

std::vector<std::string> FailedAccountNames(const std::vector<MailAccount>& accounts) {
  std::vector<std::string> names;
  for (const MailAccount& account : accounts)
    if (account.lastCheckFailed) names.emplace_back(account.name, strnlen(account.name, sizeof account.name));
  return names;
}

CheckConclusion ConcludeCheck(int32_t total, bool newMailArrived, const DockletSettings& settings,
                              const LabelSet& labels, const std::vector<std::string>& failedAccounts) {
  CheckConclusion c;
  if (newMailArrived) {
    c.startAnimation = settings.animation;
    c.attention = settings.attention;
    c.newMailLabel = ComposeLabel(labels.newMail, total);
  }
  if (total != 0) {
    c.finalLabel = ComposeLabel(labels.newMail, total);
  } else {
    c.stopAnimation = true;
    c.paintFirstFrame = settings.animation;
    c.finalLabel.assign(labels.noNewMail, strnlen(labels.noNewMail, kMaxLabelLength));
  }
  c.paintStatic = !settings.animation;
  if (!failedAccounts.empty()) {
    c.finalLabel += " (failed: ";
    for (std::size_t i = 0; i < failedAccounts.size(); ++i) c.finalLabel += (i ? ", " : "") + failedAccounts[i];
    c.finalLabel += ")";
    c.finalLabel = CutLabel(std::move(c.finalLabel));
  }
  return c;
}
