// The instance a configuration dialog works on, kept as the dialog window's property "lpData" from
// WM_INITDIALOG to WM_DESTROY.
#pragma once
#include <windows.h>

struct DockletInstance;

namespace dialog_instance {

inline void Attach(HWND dialog, LPARAM instance) { SetPropA(dialog, "lpData", reinterpret_cast<HANDLE>(instance)); }
// The dialog's instance, or null before WM_INITDIALOG and after WM_DESTROY.
inline DockletInstance* Of(HWND dialog) { return static_cast<DockletInstance*>(GetPropA(dialog, "lpData")); }
inline void Detach(HWND dialog) { RemovePropA(dialog, "lpData"); }

}  // namespace dialog_instance
