// The images and overlay dialog (template 103): the two static pictures and the count overlay.
#pragma once
#include <windows.h>

// The dialog's parameter is the DockletInstance. "Set Image", "Font" and "Color" change their settings
// at once, OK the rest; all on the user-interface thread, where every icon is composed, so no
// composition sees a setting half written.
INT_PTR CALLBACK ImagesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
