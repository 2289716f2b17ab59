#include "check_rules.h"

#include <cstring>
#include <utility>

#include "label.h"
#include "token_login.h"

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
    if (account.lastCheckFailed && !account.signInNeeded)
      names.emplace_back(account.name, strnlen(account.name, sizeof account.name));
  return names;
}

std::vector<std::string> SignInNeededNames(const std::vector<MailAccount>& accounts) {
  std::vector<std::string> names;
  for (const MailAccount& account : accounts)
    if (account.SignedIn() && account.signInNeeded)
      names.emplace_back(account.name, strnlen(account.name, sizeof account.name));
  return names;
}

namespace {

// " (WHAT: A, B)" for the accounts named, nothing without any.
std::string NamedAccounts(const char* what, const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string text = std::string(" (") + what + ": ";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
  return text + ")";
}

}  // namespace

CheckConclusion ConcludeCheck(int32_t total, bool newMailArrived, const DockletSettings& settings,
                              const LabelSet& labels, const std::vector<std::string>& failedAccounts,
                              const std::vector<std::string>& signInNeededAccounts) {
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
  if (!failedAccounts.empty() || !signInNeededAccounts.empty()) {
    // The sign-ins first: they wait for the user, a failed check may pass by itself.
    c.finalLabel += NamedAccounts(kSignInNeededLabel, signInNeededAccounts) + NamedAccounts("failed", failedAccounts);
    c.finalLabel = CutLabel(std::move(c.finalLabel));
  }
  return c;
}
