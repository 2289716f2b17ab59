#include "accounts_dialog.h"

#include <algorithm>
#include <cstring>

#include "check_cycle.h"
#include "dialog_instance.h"
#include "instance.h"
#include "message_lines.h"
#include "previewer_refresh.h"
#include "push_cycle.h"
#include "resource_ids.h"
#include "sign_in_account.h"
#include "sign_in_result.h"
#include "sign_in_worker.h"

namespace {

constexpr char kNewAccountName[] = "New e-mailaccount";
// What the password field shows, masked like any password, for an account that signs in with its
// provider; the field is read-only then and its text never taken for the password.
constexpr char kSignedInPlaceholder[] = "(signed in)";
// The sign-in worker's result, posted to the dialog.
constexpr UINT kSignInDoneMessage = WM_APP + 0x51;
// The dialog's running sign-in, kept as a window property from the click to its result or WM_DESTROY.
constexpr char kSignInProperty[] = "Postwren.SignIn";

struct PendingSignIn {
  signin::SignInWorker* worker;
  uint32_t accountId;
};

PendingSignIn* PendingOf(HWND dialog) { return static_cast<PendingSignIn*>(GetPropA(dialog, kSignInProperty)); }

// The position of the list box's selection when it names an account, else -1.
int SelectedAccount(HWND dialog, const DockletInstance& instance) {
  // LB_GETCURSEL gives LB_ERR (-1) when nothing is selected. The upper bound keeps the callers
  // from indexing past the list.
  const LRESULT selection = SendDlgItemMessageA(dialog, IDC_ACCOUNT_LIST, LB_GETCURSEL, 0, 0);
  if (selection < 0 || static_cast<size_t>(selection) >= instance.accounts.size()) return -1;
  return static_cast<int>(selection);
}

void FillList(HWND dialog, DockletInstance& instance) {
  for (const MailAccount& account : instance.accounts)
    SendDlgItemMessageA(dialog, IDC_ACCOUNT_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(account.name));
}

void ShowPassword(HWND dialog, const MailAccount& account) {
  SetDlgItemTextA(dialog, IDC_ACCOUNT_PASSWORD, account.SignedIn() ? kSignedInPlaceholder : account.password);
  SendDlgItemMessageA(dialog, IDC_ACCOUNT_PASSWORD, EM_SETREADONLY, account.SignedIn() ? TRUE : FALSE, 0);
}

void ShowAccount(HWND dialog, const MailAccount& account) {
  SetDlgItemTextA(dialog, IDC_ACCOUNT_NAME, account.name);
  SetDlgItemTextA(dialog, IDC_ACCOUNT_HOST, account.host);
  SetDlgItemTextA(dialog, IDC_ACCOUNT_USERNAME, account.username);
  ShowPassword(dialog, account);
  SetDlgItemInt(dialog, IDC_ACCOUNT_PORT, static_cast<UINT>(account.port), FALSE);
  // A running sign-in keeps its line until it ends.
  if (!PendingOf(dialog)) SetDlgItemTextA(dialog, IDC_ACCOUNT_SIGN_IN_STATUS, account.SignedIn() ? "Signed in." : "");
}

void AddAccount(HWND dialog, DockletInstance& instance) {
  MailAccount& account = instance.AddAccount();
  CopyText(account.name, kNewAccountName);
  SendDlgItemMessageA(dialog, IDC_ACCOUNT_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(account.name));
  FollowAccountList(instance);
  SyncWatches(instance);
}

// The account's server or login: what its stored lines and identities belong to.
struct Mailbox {
  std::string host;
  std::string username;
  int32_t port;
  bool operator==(const Mailbox&) const = default;
};

Mailbox MailboxOf(const MailAccount& account) {
  return {std::string(account.host, strnlen(account.host, sizeof account.host)),
          std::string(account.username, strnlen(account.username, sizeof account.username)), account.port};
}

// Reads the fields into the selected account and replaces its list entry, which leaves nothing selected.
// An account given another server or login loses what its last check stored: those lines, and the
// identities Get and Delete would send to the new mailbox, were the old one's. The icon and the label
// show the total without them at once.
void SaveSelectedAccount(HWND dialog, DockletInstance& instance) {
  const int index = SelectedAccount(dialog, instance);
  if (index < 0) return;
  MailAccount& account = instance.accounts[static_cast<size_t>(index)];
  const Mailbox before = MailboxOf(account);
  GetDlgItemTextA(dialog, IDC_ACCOUNT_NAME, account.name, sizeof account.name);
  GetDlgItemTextA(dialog, IDC_ACCOUNT_HOST, account.host, sizeof account.host);
  GetDlgItemTextA(dialog, IDC_ACCOUNT_USERNAME, account.username, sizeof account.username);
  if (!account.SignedIn()) GetDlgItemTextA(dialog, IDC_ACCOUNT_PASSWORD, account.password, sizeof account.password);
  account.port = static_cast<int32_t>(GetDlgItemInt(dialog, IDC_ACCOUNT_PORT, nullptr, FALSE));
  SendDlgItemMessageA(dialog, IDC_ACCOUNT_LIST, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  SendDlgItemMessageA(dialog, IDC_ACCOUNT_LIST, LB_INSERTSTRING, static_cast<WPARAM>(index),
                      reinterpret_cast<LPARAM>(account.name));
  const bool otherMailbox = !(MailboxOf(account) == before);
  if (otherMailbox) {
    ForgetStoredLines(account);
    account.lastCheckFailed = false;  // the old settings' failure
  }
  FollowAccountList(instance);
  SyncWatches(instance);  // a new server or login (the password included): a new watch
  if (otherMailbox) ShowChangedTotal(instance);
}

// Removes the selected account; the fields keep showing it. The total loses its messages at once.
void DeleteSelectedAccount(HWND dialog, DockletInstance& instance) {
  const int index = SelectedAccount(dialog, instance);
  if (index < 0) return;
  instance.accounts.erase(instance.accounts.begin() + index);
  SendDlgItemMessageA(dialog, IDC_ACCOUNT_LIST, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
  FollowAccountList(instance);
  SyncWatches(instance);
  ShowChangedTotal(instance);
}

// Signs the selected account in on a worker thread: with the server, user name and port the fields
// show now, and the account's application registration. The dialog stays responsive meanwhile.
void StartSignIn(HWND dialog, DockletInstance& instance) {
  if (PendingOf(dialog)) return;
  const int index = SelectedAccount(dialog, instance);
  if (index < 0) {
    SetDlgItemTextA(dialog, IDC_ACCOUNT_SIGN_IN_STATUS, "Choose the account to sign in first.");
    return;
  }
  const MailAccount& account = instance.accounts[static_cast<size_t>(index)];
  signin::SignInAccount request = signin::SignInAccountOf(account);
  char text[kFieldSize];
  GetDlgItemTextA(dialog, IDC_ACCOUNT_HOST, text, sizeof text);
  request.host = text;
  GetDlgItemTextA(dialog, IDC_ACCOUNT_USERNAME, text, sizeof text);
  request.username = text;
  request.port = static_cast<int>(GetDlgItemInt(dialog, IDC_ACCOUNT_PORT, nullptr, FALSE));
  signin::SignInWorker* worker = signin::SignInWorker::Start(std::move(request), dialog, kSignInDoneMessage);
  if (!worker) {
    SetDlgItemTextA(dialog, IDC_ACCOUNT_SIGN_IN_STATUS, "Sign-in failed: no worker thread could be started.");
    return;
  }
  SetPropA(dialog, kSignInProperty, new PendingSignIn{worker, account.accountId});
  EnableWindow(GetDlgItem(dialog, IDC_ACCOUNT_SIGN_IN), FALSE);
  SetDlgItemTextA(dialog, IDC_ACCOUNT_SIGN_IN_STATUS, signin::kSignInWaitingText);
}

// The dialog is done with its sign-in: the result taken, or the dialog closing, which cancels the
// wait and closes the listener. A late result then goes nowhere.
void EndSignIn(HWND dialog) {
  PendingSignIn* pending = PendingOf(dialog);
  if (!pending) return;
  RemovePropA(dialog, kSignInProperty);
  pending->worker->Abandon();
  delete pending;
  EnableWindow(GetDlgItem(dialog, IDC_ACCOUNT_SIGN_IN), TRUE);
}

// The worker's result, on the user-interface thread: only a signed-in result changes the account it
// was started for (found by identity: it may have been removed meanwhile).
void FinishSignIn(HWND dialog, DockletInstance& instance, WPARAM serial, LPARAM worker) {
  PendingSignIn* pending = PendingOf(dialog);
  if (!pending || reinterpret_cast<LPARAM>(pending->worker) != worker || pending->worker->Serial() != serial) return;
  const signin::SignInResult& result = pending->worker->Result();
  std::string status = signin::SignInStatusText(result);
  const auto account = std::find_if(instance.accounts.begin(), instance.accounts.end(),
                                    [&](const MailAccount& a) { return a.accountId == pending->accountId; });
  if (account == instance.accounts.end()) {
    if (result.outcome == signin::SignInResult::Outcome::kSignedIn)
      status = "The account was removed meanwhile; nothing was changed.";
  } else if (signin::ApplySignInResult(result, *account)) {
    const int index = SelectedAccount(dialog, instance);
    if (index >= 0 && instance.accounts[static_cast<size_t>(index)].accountId == account->accountId)
      ShowPassword(dialog, *account);
    SyncWatches(instance);  // signed in with an access token: its watch starts now, not after the next check
  }
  SetDlgItemTextA(dialog, IDC_ACCOUNT_SIGN_IN_STATUS, status.c_str());
  EndSignIn(dialog);
}

INT_PTR OnCommand(HWND dialog, DockletInstance& instance, WORD id, WORD notification) {
  switch (id) {
    case IDOK:
      SaveSelectedAccount(dialog, instance);
      EndDialog(dialog, 0);
      return TRUE;
    case IDC_ACCOUNT_LIST:
      if (notification == LBN_SELCHANGE) {
        const int index = SelectedAccount(dialog, instance);
        if (index >= 0) ShowAccount(dialog, instance.accounts[static_cast<size_t>(index)]);
      }
      return TRUE;
    case IDC_ACCOUNT_ADD:
      if (notification == BN_CLICKED) AddAccount(dialog, instance);
      return TRUE;
    case IDC_ACCOUNT_SAVE:
      if (notification == BN_CLICKED) SaveSelectedAccount(dialog, instance);
      return TRUE;
    case IDC_ACCOUNT_DELETE:
      if (notification == BN_CLICKED) DeleteSelectedAccount(dialog, instance);
      return TRUE;
    case IDC_ACCOUNT_SIGN_IN:
      if (notification == BN_CLICKED) StartSignIn(dialog, instance);
      return TRUE;
    default:
      return FALSE;  // Escape (IDCANCEL) included: the dialog stays open
  }
}

}  // namespace

INT_PTR CALLBACK AccountsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr dialog_instance::Handlers kHandlers{FillList, OnCommand};
  if (message == kSignInDoneMessage) {
    if (DockletInstance* instance = dialog_instance::Of(dialog)) FinishSignIn(dialog, *instance, wParam, lParam);
    return TRUE;
  }
  if (message == WM_DESTROY) EndSignIn(dialog);
  return dialog_instance::HandleMessage(dialog, message, wParam, lParam, kHandlers);
}
