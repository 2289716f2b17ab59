/*
 * Copies the three label templates into edit fields when the dialog opens and back into the
 * instance on OK. Shared message handling supplies the instance; closing by the close box stores
 * nothing.
 */
#include "label_dialog.h"

#include "resource_ids.h"
#include "dialog_instance.h"
#include "instance.h"

namespace {

void FillControls(HWND dialog, DockletInstance& instance) {
  const LabelSet& labels = instance.labels;
  SetDlgItemTextA(dialog, IDC_LABEL_NO_NEW_MAIL, labels.noNewMail);
  SetDlgItemTextA(dialog, IDC_LABEL_NEW_MAIL, labels.newMail);
  SetDlgItemTextA(dialog, IDC_LABEL_CHECKING, labels.checking);
}

// Stored as typed, "{new}" or not; each cut to 1023 characters.
void StoreControls(HWND dialog, LabelSet& labels) {
  // The sizes are those of the arrays, terminator included; an empty field stores an empty
  // template.
  GetDlgItemTextA(dialog, IDC_LABEL_NO_NEW_MAIL, labels.noNewMail, sizeof labels.noNewMail);
  GetDlgItemTextA(dialog, IDC_LABEL_NEW_MAIL, labels.newMail, sizeof labels.newMail);
  GetDlgItemTextA(dialog, IDC_LABEL_CHECKING, labels.checking, sizeof labels.checking);
}

INT_PTR OnCommand(HWND dialog, DockletInstance& instance, WORD id, WORD) {
  if (id != IDOK) return FALSE;  // Escape (IDCANCEL) included: the dialog stays open
  // Stored before EndDialog, while the controls are certain to exist.
  StoreControls(dialog, instance.labels);
  EndDialog(dialog, 0);
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK LabelDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static constexpr dialog_instance::Handlers kHandlers{FillControls, OnCommand};
  return dialog_instance::HandleMessage(dialog, message, wParam, lParam, kHandlers);
}
