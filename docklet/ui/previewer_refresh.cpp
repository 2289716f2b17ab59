#include "previewer_refresh.h"

#include <vector>

#include "instance.h"
#include "message_lines.h"
#include "previewer_state.h"
#include "resource_ids.h"

namespace {

// The identities of the account's first `lines` stored lines, one per line.
std::vector<std::string> StoredIds(const MailAccount& account, std::size_t lines) {
  std::vector<std::string> ids;
  // A missing identity is added as "", which keeps the result exactly `lines` long.
  for (std::size_t i = 0; i < lines; ++i) ids.push_back(StoredLineId(account, i));
  return ids;
}

// Fills the list from the state's shown lines; the line of message `keepId` (or, without identities,
// with text `keepLine`) stays selected.
void ListShownLines(HWND previewer, const PreviewerState& state, const std::string& keepId,
                    const std::string& keepLine) {
  HWND list = GetDlgItem(previewer, IDC_PREVIEWER_MESSAGES);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : state.shownLines)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  for (std::size_t i = 0; i < state.shownLines.size(); ++i) {
    // An identity decides alone when there is one, even if several lines have the same text.
    // Otherwise the first line with equal text is selected, and with both arguments empty none is.
    const bool same =
        keepId.empty() ? !keepLine.empty() && state.shownLines[i] == keepLine : state.shownIds[i] == keepId;
    if (same) {
      SendMessageA(list, LB_SETCURSEL, i, 0);
      break;
    }
  }
}

void ForgetShownLines(HWND previewer, PreviewerState& state) {
  SendDlgItemMessageA(previewer, IDC_PREVIEWER_MESSAGES, LB_RESETCONTENT, 0, 0);
  // With 0 here RefreshShownLines leaves the list alone until an account is chosen again.
  state.shownAccountId = 0;
  state.shownLines.clear();
  state.shownIds.clear();
}

}  // namespace

// The pointer leads into `instance.accounts`, so look the account up again after that container
// may have changed.
MailAccount* AccountWithId(DockletInstance& instance, uint32_t accountId) {
  for (MailAccount& account : instance.accounts)
    if (account.accountId == accountId) return &account;
  return nullptr;
}

std::vector<uint32_t> FillAccountCombo(const DockletInstance& instance, HWND comboBox) {
  SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
  std::vector<uint32_t> ids;
  for (const MailAccount& account : instance.accounts) {
    const std::string entry = AccountEntry(account);
    SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    ids.push_back(account.accountId);
  }
  return ids;
}

MailAccount* ChosenAccount(DockletInstance& instance, HWND previewer, const PreviewerState& state) {
  const LRESULT chosen = SendDlgItemMessageA(previewer, IDC_PREVIEWER_ACCOUNTS, CB_GETCURSEL, 0, 0);
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= state.entryAccountIds.size()) return nullptr;
  return AccountWithId(instance, state.entryAccountIds[static_cast<std::size_t>(chosen)]);
}

void ShowAccountLines(HWND previewer, PreviewerState& state, const MailAccount& account) {
  state.shownAccountId = account.accountId;
  state.shownLines = StoredLines(account);
  // Needs `shownLines` filled first, as its size sets the number of identities.
  state.shownIds = StoredIds(account, state.shownLines.size());
  ListShownLines(previewer, state, {}, {});
}

void RefreshPreviewer(DockletInstance& instance) {
  HWND previewer = instance.previewerWindow;
  if (!previewer || !IsWindow(previewer)) return;
  std::vector<uint32_t> entries = FillAccountCombo(instance, GetDlgItem(previewer, IDC_PREVIEWER_ACCOUNTS));
  if (PreviewerState* state = PreviewerStateOf(previewer)) {
    state->entryAccountIds = std::move(entries);
    ForgetShownLines(previewer, *state);
  } else {
    SendDlgItemMessageA(previewer, IDC_PREVIEWER_MESSAGES, LB_RESETCONTENT, 0, 0);
  }
  SetDlgItemTextA(previewer, IDC_PREVIEWER_TEXT, "");
}

void FollowAccountList(DockletInstance& instance) {
  HWND previewer = instance.previewerWindow;
  PreviewerState* state = previewer && IsWindow(previewer) ? PreviewerStateOf(previewer) : nullptr;
  if (!state) return;
  const MailAccount* chosen = ChosenAccount(instance, previewer, *state);
  const uint32_t chosenId = chosen ? chosen->accountId : 0;
  state->entryAccountIds = FillAccountCombo(instance, GetDlgItem(previewer, IDC_PREVIEWER_ACCOUNTS));
  for (std::size_t i = 0; chosenId && i < state->entryAccountIds.size(); ++i)
    if (state->entryAccountIds[i] == chosenId)
      SendDlgItemMessageA(previewer, IDC_PREVIEWER_ACCOUNTS, CB_SETCURSEL, i, 0);
  const bool shownGone = state->shownAccountId && !AccountWithId(instance, state->shownAccountId);
  const std::vector<std::string> shownBefore = state->shownLines;
  RefreshShownLines(instance);
  // The shown account is gone, or its lines went with its old server or login: the preview showed a
  // message of a mailbox the previewer no longer shows.
  if (shownGone || state->shownLines != shownBefore) SetDlgItemTextA(previewer, IDC_PREVIEWER_TEXT, "");
}

void RefreshShownLines(DockletInstance& instance) {
  HWND previewer = instance.previewerWindow;
  PreviewerState* state = previewer && IsWindow(previewer) ? PreviewerStateOf(previewer) : nullptr;
  if (!state || !state->shownAccountId) return;
  const MailAccount* account = AccountWithId(instance, state->shownAccountId);
  if (!account) {
    ForgetShownLines(previewer, *state);  // the account was removed
    return;
  }
  std::vector<std::string> lines = StoredLines(*account);
  std::vector<std::string> ids = StoredIds(*account, lines.size());
  // Unchanged content returns early, so the list keeps its selection and does not redraw. A
  // changed identity counts even under the same text.
  if (lines == state->shownLines && ids == state->shownIds) return;
  // The selection is read before the refill, which resets it, and is translated through the old
  // vectors before they are replaced. If row 2 was selected and its message is now in row 0, row 0
  // gets selected.
  const int selected = static_cast<int>(SendDlgItemMessageA(previewer, IDC_PREVIEWER_MESSAGES, LB_GETCURSEL, 0, 0));
  std::string keepId, keepLine;
  if (selected >= 0 && static_cast<std::size_t>(selected) < state->shownLines.size()) {
    keepId = state->shownIds[selected];
    keepLine = state->shownLines[selected];
  }
  state->shownLines = std::move(lines);
  state->shownIds = std::move(ids);
  ListShownLines(previewer, *state, keepId, keepLine);
}
