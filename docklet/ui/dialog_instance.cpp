/*
 * Routes the messages shared by the dialogs to their handlers, looking the instance up in the
 * window property on each command, so a detached dialog no longer reaches it.
 */
#include "dialog_instance.h"

#include "modal_dialog.h"

namespace dialog_instance {

DockletInstance* Of(HWND dialog) { return static_cast<DockletInstance*>(GetPropA(dialog, kInstanceProperty)); }

INT_PTR HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const Handlers& handlers) {
  if (message == WM_INITDIALOG) {
    // Set before the controls are filled, so that messages sent back during filling already find
    // the instance.
    SetPropA(dialog, kInstanceProperty, reinterpret_cast<HANDLE>(lParam));
    DockletInstance* instance = Of(dialog);
    if (!instance) return TRUE;
    handlers.fill(dialog, *instance);
    return FALSE;
  }
  switch (message) {
    case WM_COMMAND:
      if (DockletInstance* instance = Of(dialog))
        return handlers.command(dialog, *instance, LOWORD(wParam), HIWORD(wParam));
      if (LOWORD(wParam) != IDOK) return FALSE;
      EndDialog(dialog, 0);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    case WM_DESTROY:
      RemovePropA(dialog, kInstanceProperty);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace dialog_instance
