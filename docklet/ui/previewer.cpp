#include "previewer.h"

#include "instance.h"
#include "modal_dialog.h"
#include "previewer_refresh.h"
#include "resource_ids.h"

namespace {

DockletInstance* InstanceOf(HWND dialog) { return static_cast<DockletInstance*>(GetPropA(dialog, kInstanceProperty)); }

}  // namespace

bool ShowPreviewer(DockletInstance& instance) {
  return RunModalDialog(instance, IDD_PREVIEWER, &PreviewerDialogProc, reinterpret_cast<LPARAM>(&instance));
}

INT_PTR CALLBACK PreviewerDialogProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetPropA(window, kInstanceProperty, reinterpret_cast<HANDLE>(lParam));
      DockletInstance& instance = *reinterpret_cast<DockletInstance*>(lParam);
      SetDlgItemTextA(window, IDC_PREVIEWER_TEXT, "");
      FillAccountCombo(instance, GetDlgItem(window, IDC_PREVIEWER_ACCOUNTS));
      instance.previewerWindow = window;
      return FALSE;
    }
    case WM_CLOSE:
      EndDialog(window, 0);
      return TRUE;
    case WM_DESTROY:
      if (DockletInstance* instance = InstanceOf(window)) {
        instance->previewerWindow = nullptr;
        RemovePropA(window, kInstanceProperty);
      }
      return FALSE;
    default:
      return FALSE;
  }
}
