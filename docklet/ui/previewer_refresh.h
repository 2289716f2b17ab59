// Filling an open previewer's account box and message list, and refilling it after a check.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct DockletInstance;
struct MailAccount;
struct PreviewerState;

// The instance's account with `accountId`, or null when there is none (any more).
MailAccount* AccountWithId(DockletInstance& instance, uint32_t accountId);
// Empties the combo box and adds "name (count)" for every account, selecting none; returns the
// identity of the account each entry stands for.
std::vector<uint32_t> FillAccountCombo(const DockletInstance& instance, HWND comboBox);
// The account the box's chosen entry stands for, or null (nothing chosen, or the account is gone).
MailAccount* ChosenAccount(DockletInstance& instance, HWND previewer, const PreviewerState& state);
// Shows the account's stored lines (at most messageCount) in the previewer's list, none selected, and
// remembers which messages they stand for.
void ShowAccountLines(HWND previewer, PreviewerState& state, const MailAccount& account);
// On the previewer named by previewerWindow: the accounts afresh, the message list and the preview empty.
void RefreshPreviewer(DockletInstance& instance);
// The account list changed (the accounts dialog added, edited or removed an account): the open
// previewer's account box is filled afresh with the choice kept on the same account, or with none when
// that account is gone; the list follows the shown account's lines, and is emptied with the preview
// when that account is gone.
void FollowAccountList(DockletInstance& instance);
// A check stored new lines: an open previewer whose list shows an account whose lines changed shows
// them afresh, the selection kept on the same message while it is still there.
void RefreshShownLines(DockletInstance& instance);
