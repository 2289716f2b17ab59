#include "check_cycle.h"

#include <algorithm>

#include "check_rules.h"
#include "check_session.h"
#include "host.h"
#include "instance.h"

namespace {

// The queries for the accounts `only` names (every account when it is null).
std::vector<AccountQuery> QueriesFor(const std::vector<MailAccount>& accounts, const std::vector<uint32_t>* only) {
  std::vector<AccountQuery> queries;
  queries.reserve(only ? only->size() : accounts.size());
  for (const MailAccount& account : accounts) {
    if (only && std::find(only->begin(), only->end(), account.accountId) == only->end()) continue;
    queries.push_back({account.accountId, account.host, account.username, account.password, account.port});
  }
  return queries;
}

// The account the query was made for, unless it was removed or its server or login changed meanwhile.
MailAccount* AccountAnswered(std::vector<MailAccount>& accounts, const AccountQuery& query) {
  for (MailAccount& account : accounts) {
    if (account.accountId != query.accountId) continue;
    bool unchanged = query.host == account.host && query.username == account.username &&
                     query.password == account.password && query.port == account.port;
    return unchanged ? &account : nullptr;
  }
  return nullptr;
}

const AccountQuery* QueryOf(const std::vector<AccountQuery>& queries, uint32_t accountId) {
  for (const AccountQuery& query : queries)
    if (query.accountId == accountId) return &query;
  return nullptr;
}

void StartAnimation(DockletInstance& instance) {
  instance.icon.animationFrame = 0;
  SetTimer(instance.hwndDocklet, kAnimationTimerId, static_cast<UINT>(instance.settings.animationDelay), nullptr);
}

// What a conclusion shows of the total: the animation stopped or its first frame, the final label
// (unless `withLabel` is false) and the static picture.
void ShowTotal(DockletInstance& instance, const CheckConclusion& conclusion, bool withLabel) {
  if (conclusion.stopAnimation) KillTimer(instance.hwndDocklet, kAnimationTimerId);
  if (conclusion.paintFirstFrame) {
    instance.icon.animationFrame = 0;
    ComposeAnimationFrame(instance);
  }
  if (withLabel) host::SetLabel(instance.hwndDocklet, conclusion.finalLabel.c_str());
  if (conclusion.paintStatic) ComposeStaticIcon(instance);
}

// Starts the worker over `queries`; false when the thread could not be made (the next request tries again).
bool StartWorker(DockletInstance& instance, std::vector<AccountQuery> queries) {
  CheckSession* session =
      CheckSession::Start(std::move(queries), instance.mailLibrary.checkMail, instance.mailLibrary.checkMailIds,
                          instance.notifyWindow.get(), kCheckProgressMessage);
  if (!session) return false;
  instance.worker = session;
  instance.newMailArrived = false;
  return true;
}

}  // namespace

void StartCheck(DockletInstance& instance) {
  if (!instance.mailLibrary.checkMail) {
    host::SetLabel(instance.hwndDocklet, kMailLibraryMissingLabel);
    return;
  }
  if (instance.worker) return;  // dropped, not queued
  if (StartWorker(instance, QueriesFor(instance.accounts, nullptr)))
    host::SetLabel(instance.hwndDocklet, instance.labels.checking);
}

bool StartCheckOf(DockletInstance& instance, const std::vector<uint32_t>& accountIds) {
  if (!instance.mailLibrary.checkMail) {
    host::SetLabel(instance.hwndDocklet, kMailLibraryMissingLabel);
    return true;
  }
  if (instance.worker) return false;
  std::vector<AccountQuery> queries = QueriesFor(instance.accounts, &accountIds);
  return queries.empty() || StartWorker(instance, std::move(queries));
}

bool TakeCheckAnswers(DockletInstance& instance) {
  CheckSession* session = instance.worker;
  // While the refresh question waits, the worker's remaining wake-ups arrive through the question's
  // own message loop: the check is already being concluded.
  if (!session || session->concluding) return false;
  bool finished = false;
  for (AccountAnswer& answer : session->TakeAnswers(finished)) {
    session->answeredAccounts.push_back(answer.accountId);
    const AccountQuery* query = QueryOf(session->Queries(), answer.accountId);
    MailAccount* account = query ? AccountAnswered(instance.accounts, *query) : nullptr;
    if (!account) continue;  // removed or edited while its server was asked: the answer is not its
    if (ApplyAccountAnswer(*account, answer.result, answer.lines.data(), answer.lines.size(), answer.ids.data(),
                           answer.ids.size()))
      instance.newMailArrived = true;
  }
  if (!finished) return false;
  // A check that ended early (its wake-ups could not be posted) failed for the accounts it never asked.
  for (const AccountQuery& query : session->Queries()) {
    if (std::find(session->answeredAccounts.begin(), session->answeredAccounts.end(), query.accountId) !=
        session->answeredAccounts.end())
      continue;
    if (MailAccount* account = AccountAnswered(instance.accounts, query)) account->lastCheckFailed = true;
  }
  session->concluding = true;
  return true;
}

void FinishCheck(DockletInstance& instance) {
  CheckSession* session = instance.worker;
  if (!session) return;
  // Each account answered keeps whether it failed (an account the accounts dialog gave another server or
  // login meanwhile forgot it), so a check of some accounts keeps the others' failures named.
  const CheckConclusion conclusion =
      ConcludeCheck(TotalMessageCount(instance.accounts), instance.newMailArrived, instance.settings, instance.labels,
                    FailedAccountNames(instance.accounts));
  if (conclusion.startAnimation) StartAnimation(instance);
  if (conclusion.attention) host::DoAttentionAnimation(instance.hwndDocklet);
  if (instance.newMailArrived) host::SetLabel(instance.hwndDocklet, conclusion.newMailLabel.c_str());
  ShowTotal(instance, conclusion, true);
  instance.worker = nullptr;
  session->Abandon();
}

void ShowChangedTotal(DockletInstance& instance) {
  const CheckConclusion conclusion = ConcludeCheck(TotalMessageCount(instance.accounts), false, instance.settings,
                                                   instance.labels, FailedAccountNames(instance.accounts));
  // A running check's label says so until its conclusion, which shows the total as it then is; without
  // the mail library the label keeps saying that instead.
  ShowTotal(instance, conclusion, !instance.worker && instance.mailLibrary.checkMail);
}

void AbandonCheck(DockletInstance& instance) {
  if (!instance.worker) return;
  instance.worker->Abandon();
  instance.worker = nullptr;
}
