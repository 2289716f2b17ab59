#include "previewer_refresh.h"

#include <string>

#include "instance.h"
#include "message_lines.h"
#include "resource_ids.h"

void FillAccountCombo(const DockletInstance& instance, HWND comboBox) {
  SendMessageA(comboBox, CB_RESETCONTENT, 0, 0);
  for (const MailAccount& account : instance.accounts) {
    const std::string entry = AccountEntry(account);
    SendMessageA(comboBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
}

void RefreshPreviewer(DockletInstance& instance) {
  HWND previewer = instance.previewerWindow;
  if (!previewer || !IsWindow(previewer)) return;
  FillAccountCombo(instance, GetDlgItem(previewer, IDC_PREVIEWER_ACCOUNTS));
  SendDlgItemMessageA(previewer, IDC_PREVIEWER_MESSAGES, LB_RESETCONTENT, 0, 0);
  SetDlgItemTextA(previewer, IDC_PREVIEWER_TEXT, "");
}
