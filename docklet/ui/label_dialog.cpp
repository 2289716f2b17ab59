#include "label_dialog.h"

#include "resource_ids.h"
#include "dialog_instance.h"
#include "instance.h"

namespace {

void FillControls(HWND dialog, const LabelSet& labels) {
  SetDlgItemTextA(dialog, IDC_LABEL_NO_NEW_MAIL, labels.noNewMail);
  SetDlgItemTextA(dialog, IDC_LABEL_NEW_MAIL, labels.newMail);
  SetDlgItemTextA(dialog, IDC_LABEL_CHECKING, labels.checking);
}

// Stored as typed, "{new}" or not; each cut to 1023 characters.
void StoreControls(HWND dialog, LabelSet& labels) {
  GetDlgItemTextA(dialog, IDC_LABEL_NO_NEW_MAIL, labels.noNewMail, sizeof labels.noNewMail);
  GetDlgItemTextA(dialog, IDC_LABEL_NEW_MAIL, labels.newMail, sizeof labels.newMail);
  GetDlgItemTextA(dialog, IDC_LABEL_CHECKING, labels.checking, sizeof labels.checking);
}

}  // namespace

INT_PTR CALLBACK LabelDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    dialog_instance::Attach(dialog, lParam);
    if (DockletInstance* instance = dialog_instance::Of(dialog)) FillControls(dialog, instance->labels);
    return FALSE;
  }
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK) return FALSE;  // Escape (IDCANCEL) included: the dialog stays open
      if (DockletInstance* instance = dialog_instance::Of(dialog)) StoreControls(dialog, instance->labels);
      EndDialog(dialog, 0);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_DESTROY:
      dialog_instance::Detach(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}
