// Refilling an open previewer after a check found new mail.
#pragma once
#include <windows.h>

struct DockletInstance;

// Empties the combo box and adds "name (count)" for every account, selecting none.
void FillAccountCombo(const DockletInstance& instance, HWND comboBox);
// On the previewer named by previewerWindow: the accounts afresh, the message list and the preview empty.
void RefreshPreviewer(DockletInstance& instance);
