// The label dialog (template 109): the three label templates.
#pragma once
#include <windows.h>

// The dialog's parameter is the DockletInstance. OK rewrites the templates on the user-interface
// thread, which is also where a check reads them (when it starts and when it concludes), so a check
// never sees one half written; the label changes with the next check.
INT_PTR CALLBACK LabelDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
