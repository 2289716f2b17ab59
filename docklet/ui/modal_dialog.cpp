/*
 * Runs nested modal loops and ends them from within. The ModalScope is built before the loop
 * starts and asked once it has returned, since the instance may be gone by then; EndDialogsOf,
 * called during such a loop, is what makes it return.
 */
#include "modal_dialog.h"

#include <vector>

#include "instance.h"
#include "modal_scope.h"

namespace {

struct OwnedSearch {
  HWND docklet;
  std::vector<HWND> dialogs;
};

bool OwnedBy(HWND window, HWND owner) {
  // Climbs the whole owner chain, so a message box over a dialog counts as the docklet's too.
  for (HWND up = GetWindow(window, GW_OWNER); up; up = GetWindow(up, GW_OWNER))
    if (up == owner) return true;
  return false;
}

BOOL CALLBACK CollectOwnedDialogs(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<OwnedSearch*>(parameter);
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  // Dialogs and message boxes share the window class "#32770".
  if (lstrcmpA(name, "#32770") == 0 && OwnedBy(window, search->docklet)) search->dialogs.push_back(window);
  return TRUE;
}

}  // namespace

bool RunModalDialog(DockletInstance& instance, int templateId, DLGPROC procedure, LPARAM parameter) {
  ModalScope scope(instance);
  DialogBoxParamA(instance.hInstance, MAKEINTRESOURCEA(templateId), instance.hwndDocklet, procedure, parameter);
  return scope.InstanceAlive();
}

int RunMessageBox(DockletInstance& instance, HWND owner, const char* text, const char* caption, UINT style,
                  bool& alive) {
  ModalScope scope(instance);
  const int answer = MessageBoxA(owner, text, caption, style);
  alive = scope.InstanceAlive();
  return alive ? answer : IDCANCEL;
}

void EndDialogsOf(DockletInstance& instance) {
  OwnedSearch search{instance.hwndDocklet, {}};
  if (!search.docklet) return;
  EnumThreadWindows(GetCurrentThreadId(), &CollectOwnedDialogs, reinterpret_cast<LPARAM>(&search));
  for (HWND dialog : search.dialogs) {
    // A property that names another instance is left in place.
    if (GetPropA(dialog, kInstanceProperty) == &instance) RemovePropA(dialog, kInstanceProperty);
    EndDialog(dialog, IDCANCEL);
  }
}
