// Modal dialogs and message boxes of the docklet, each inside a ModalScope (core/modal_scope.h): the
// dock may destroy the instance while one is open, and the caller then learns it and touches nothing.
#pragma once
#include <windows.h>

struct DockletInstance;

// DialogBoxParamA on the docklet module's template, owned by the docklet's window. Returns false when
// the instance was destroyed while the dialog was open.
bool RunModalDialog(DockletInstance& instance, int templateId, DLGPROC procedure, LPARAM parameter);
// MessageBoxA owned by `owner`; `alive` is false afterwards when the instance was destroyed meanwhile
// (the answer then is IDCANCEL at most and must not be acted on).
int RunMessageBox(DockletInstance& instance, HWND owner, const char* text, const char* caption, UINT style,
                  bool& alive);
// The instance is being destroyed: every dialog and message box of this thread that it owns (through
// the docklet's window) ends, and each dialog forgets the instance ("lpData" is removed first).
void EndDialogsOf(DockletInstance& instance);

// The window property through which a dialog finds its instance.
constexpr char kInstanceProperty[] = "lpData";
