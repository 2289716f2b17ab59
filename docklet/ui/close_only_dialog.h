// The About box (template 106) and the SMTP (111) and blacklist (112) dialogs: shown and closed. No
// settings hold an SMTP server or a blacklist, so nothing is filled, read or stored.
#pragma once
#include <windows.h>

// OK (and Enter) and the close box end the dialog; Escape does not. The parameter is not used.
INT_PTR CALLBACK CloseOnlyDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
