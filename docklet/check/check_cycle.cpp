#include "check_cycle.h"

#include <algorithm>

#include "check_rules.h"
#include "check_session.h"
#include "host.h"
#include "instance.h"

namespace {

// The queries for the accounts `only` names (every account when it is null). An account whose sign-in
// is needed is not asked: neither its provider nor its server can say anything new until it signs in.
std::vector<AccountQuery> QueriesFor(const std::vector<MailAccount>& accounts, const std::vector<uint32_t>* only) {
  std::vector<AccountQuery> queries;
  queries.reserve(only ? only->size() : accounts.size());
  for (const MailAccount& account : accounts) {
    if (only && std::find(only->begin(), only->end(), account.accountId) == only->end()) continue;
    if (account.SignedIn() && account.signInNeeded) continue;
    AccountQuery& query =
        queries.emplace_back(AccountQuery{account.accountId, account.host, account.username, {}, account.port});
    query.signedIn = account.SignedIn();
    if (query.signedIn)
      query.token = TokenLoginOf(account);
    else
      query.password = account.password;
  }
  return queries;
}

MailAccount* AccountWithId(std::vector<MailAccount>& accounts, uint32_t accountId) {
  for (MailAccount& account : accounts)
    if (account.accountId == accountId) return &account;
  return nullptr;
}

// What a signed-in account's check brought back: a rotated refresh token is kept and written to the
// settings file at once; the access token is kept for the next call; a refused sign-in marks the
// account. The account may have been edited meanwhile: the tokens are its all the same, as long as it
// holds the refresh token the check was asked with.
bool KeepTokens(std::vector<MailAccount>& accounts, const AccountQuery& query, const TokenReturn& token) {
  MailAccount* account = AccountWithId(accounts, query.accountId);
  return account && KeepTokenReturn(*account, query.token.account.refreshToken, token);
}

// The account the query was made for, unless it was removed or its server or login changed meanwhile.
MailAccount* AccountAnswered(std::vector<MailAccount>& accounts, const AccountQuery& query) {
  for (MailAccount& account : accounts) {
    if (account.accountId != query.accountId) continue;
    // A signed-in account's password (kept from before the sign-in) is no part of its login.
    bool unchanged = query.host == account.host && query.username == account.username &&
                     query.signedIn == account.SignedIn() && (query.signedIn || query.password == account.password) &&
                     query.port == account.port;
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
  // Setting a timer id that already runs on this window replaces that timer, so a repeated start
  // doesn't add a second one.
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
                          instance.mailLibrary.checkMailAs, instance.notifyWindow.get(), kCheckProgressMessage);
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
  bool refreshTokenRotated = false;
  for (AccountAnswer& answer : session->TakeAnswers(finished)) {
    session->answeredAccounts.push_back(answer.accountId);
    const AccountQuery* query = QueryOf(session->Queries(), answer.accountId);
    MailAccount* account = query ? AccountAnswered(instance.accounts, *query) : nullptr;
    if (query && query->signedIn && KeepTokens(instance.accounts, *query, answer.token)) refreshTokenRotated = true;
    if (!account) continue;  // removed or edited while its server was asked: the answer is not its
    if (ApplyAccountAnswer(*account, answer.result, answer.lines.data(), answer.lines.size(), answer.ids.data(),
                           answer.ids.size()))
      instance.newMailArrived = true;
    // A refused sign-in is named as such, not among the failed checks.
    if (account->signInNeeded) account->lastCheckFailed = false;
  }
  if (refreshTokenRotated) StoreSettingsNow(instance);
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
                    FailedAccountNames(instance.accounts), SignInNeededNames(instance.accounts));
  if (conclusion.startAnimation) StartAnimation(instance);
  if (conclusion.attention) host::DoAttentionAnimation(instance.hwndDocklet);
  if (instance.newMailArrived) host::SetLabel(instance.hwndDocklet, conclusion.newMailLabel.c_str());
  ShowTotal(instance, conclusion, true);
  instance.worker = nullptr;
  session->Abandon();
}

void ShowChangedTotal(DockletInstance& instance) {
  const CheckConclusion conclusion =
      ConcludeCheck(TotalMessageCount(instance.accounts), false, instance.settings, instance.labels,
                    FailedAccountNames(instance.accounts), SignInNeededNames(instance.accounts));
  // A running check's label says so until its conclusion, which shows the total as it then is; without
  // the mail library the label keeps saying that instead.
  ShowTotal(instance, conclusion, !instance.worker && instance.mailLibrary.checkMail);
}

void AbandonCheck(DockletInstance& instance) {
  if (!instance.worker) return;
  instance.worker->Abandon();
  instance.worker = nullptr;
}
