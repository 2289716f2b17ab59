// The instance a configuration dialog works on, kept as the dialog window's property "lpData" from
// WM_INITDIALOG to WM_DESTROY. A dialog whose instance goes while it is open loses the property first
// (EndDialogsOf) and then touches nothing.
#pragma once
#include <windows.h>

#include "modal_dialog.h"

struct DockletInstance;

namespace dialog_instance {

inline void Attach(HWND dialog, LPARAM instance) {
  SetPropA(dialog, kInstanceProperty, reinterpret_cast<HANDLE>(instance));
}
// The dialog's instance, or null before WM_INITDIALOG, after WM_DESTROY and once it was destroyed.
inline DockletInstance* Of(HWND dialog) { return static_cast<DockletInstance*>(GetPropA(dialog, kInstanceProperty)); }
inline void Detach(HWND dialog) { RemovePropA(dialog, kInstanceProperty); }

}  // namespace dialog_instance
