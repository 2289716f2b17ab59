#include "accounts_dialog.h"

#include <cstring>

#include "check_cycle.h"
#include "dialog_instance.h"
#include "instance.h"
#include "message_lines.h"
#include "previewer_refresh.h"
#include "push_cycle.h"
#include "resource_ids.h"

namespace {

constexpr char kNewAccountName[] = "New e-mailaccount";

// The position of the list box's selection when it names an account, else -1.
int SelectedAccount(HWND dialog, const DockletInstance& instance) {
  const LRESULT selection = SendDlgItemMessageA(dialog, IDC_ACCOUNT_LIST, LB_GETCURSEL, 0, 0);
  if (selection < 0 || static_cast<size_t>(selection) >= instance.accounts.size()) return -1;
  return static_cast<int>(selection);
}

void FillList(HWND dialog, DockletInstance& instance) {
  for (const MailAccount& account : instance.accounts)
    SendDlgItemMessageA(dialog, IDC_ACCOUNT_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(account.name));
}

void ShowAccount(HWND dialog, const MailAccount& account) {
  SetDlgItemTextA(dialog, IDC_ACCOUNT_NAME, account.name);
  SetDlgItemTextA(dialog, IDC_ACCOUNT_HOST, account.host);
  SetDlgItemTextA(dialog, IDC_ACCOUNT_USERNAME, account.username);
  SetDlgItemTextA(dialog, IDC_ACCOUNT_PASSWORD, account.password);
  SetDlgItemInt(dialog, IDC_ACCOUNT_PORT, static_cast<UINT>(account.port), FALSE);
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
  GetDlgItemTextA(dialog, IDC_ACCOUNT_PASSWORD, account.password, sizeof account.password);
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
    default:
      return FALSE;  // Escape (IDCANCEL) included: the dialog stays open
  }
}

}  // namespace

INT_PTR CALLBACK AccountsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr dialog_instance::Handlers kHandlers{FillList, OnCommand};
  return dialog_instance::HandleMessage(dialog, message, wParam, lParam, kHandlers);
}
