#include "previewer_refresh.h"

#include <string>

#include "instance.h"

void FillAccountCombo(const DockletInstance& instance, HWND comboBox) {
  SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
  for (const MailAccount& account : instance.accounts) {
    std::string entry = std::string(account.name) + " (" + std::to_string(account.messageCount) + ")";
    SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
}

void RefreshPreviewer(DockletInstance& instance) {
  HWND previewer = instance.previewerWindow;
  if (!previewer || !IsWindow(previewer)) return;
  FillAccountCombo(instance, GetDlgItem(previewer, kAccountComboControl));
  SendDlgItemMessageA(previewer, kMessageListControl, LB_RESETCONTENT, 0, 0);
  SetDlgItemTextA(previewer, kPreviewTextControl, "");
}
