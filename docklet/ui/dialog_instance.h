// What the configuration dialogs share: the instance they work on, kept as the dialog window's
// property "lpData" from WM_INITDIALOG to WM_DESTROY, and the messages every one of them handles alike.
// A dialog whose instance goes while it is open loses the property first (EndDialogsOf) and then
// touches nothing.
#pragma once
#include <windows.h>

struct DockletInstance;

namespace dialog_instance {

// The dialog's instance, or null before WM_INITDIALOG, after WM_DESTROY and once it was destroyed.
DockletInstance* Of(HWND dialog);
// After a nested modal loop (a chooser, the dock's image browser): false when the instance was
// destroyed meanwhile, and nothing of it may be touched any more.
inline bool StillAttached(HWND dialog, const DockletInstance& instance) { return Of(dialog) == &instance; }

struct Handlers {
  // Fills the controls at WM_INITDIALOG.
  void (*fill)(HWND dialog, DockletInstance& instance);
  // A command: the low and high words of WM_COMMAND's wParam. Returns the dialog procedure's result.
  INT_PTR (*command)(HWND dialog, DockletInstance& instance, WORD id, WORD notification);
};

// WM_INITDIALOG attaches the instance (lParam) and fills the controls, returning 0 (no focus asked
// for), or 1 without an instance; WM_COMMAND goes to the handler (without an instance OK only ends
// the dialog); the close box ends the dialog with 0; WM_DESTROY detaches. Every other message: 0.
INT_PTR HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const Handlers& handlers);

}  // namespace dialog_instance
