// Refilling an open previewer after a check found new mail.
#pragma once
#include <windows.h>

struct DockletInstance;

constexpr int kPreviewTextControl = 1024;
constexpr int kAccountComboControl = 1025;
constexpr int kMessageListControl = 1026;

// Empties the combo box and adds "name (count)" for every account, selecting none.
void FillAccountCombo(const DockletInstance& instance, HWND comboBox);
// On the previewer named by previewerWindow: the accounts afresh, the message list and the preview empty.
void RefreshPreviewer(DockletInstance& instance);
