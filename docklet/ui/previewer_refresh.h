// Filling an open previewer's account box and message list, and refilling it after a check.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

struct DockletInstance;
struct MailAccount;
struct PreviewerState;

// The instance's account with `accountId`, or null when there is none (any more).
MailAccount* AccountWithId(DockletInstance& instance, uint32_t accountId);
// Empties the combo box and adds "name (count)" for every account, selecting none.
void FillAccountCombo(const DockletInstance& instance, HWND comboBox);
// Shows the account's stored lines (at most messageCount) in the previewer's list, none selected, and
// remembers which messages they stand for.
void ShowAccountLines(HWND previewer, PreviewerState& state, const MailAccount& account);
// On the previewer named by previewerWindow: the accounts afresh, the message list and the preview empty.
void RefreshPreviewer(DockletInstance& instance);
// A check stored new lines: an open previewer whose list shows an account whose lines changed shows
// them afresh, the selection kept on the same message while it is still there.
void RefreshShownLines(DockletInstance& instance);
