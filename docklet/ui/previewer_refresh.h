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
// Empties the list box and adds the account's stored lines (at most messageCount); returns how many.
int FillMessageList(const MailAccount& account, HWND listBox);
// Shows the account's lines in the previewer's list and remembers which messages they stand for;
// the line of message `keepId` (or, without identities, with text `keepLine`) stays selected.
void ShowAccountLines(HWND previewer, PreviewerState& state, const MailAccount& account, const std::string& keepId = {},
                      const std::string& keepLine = {});
// On the previewer named by previewerWindow: the accounts afresh, the message list and the preview empty.
void RefreshPreviewer(DockletInstance& instance);
// A check stored new lines: an open previewer whose list shows an account whose lines changed shows
// them afresh, the selection kept on the same message while it is still there.
void RefreshShownLines(DockletInstance& instance);
