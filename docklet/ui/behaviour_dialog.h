// The behaviour dialog (template 102): what new mail sets off and what a left click does.
#pragma once
#include <windows.h>

// The dialog's parameter is the DockletInstance. OK copies the controls into the settings; "Set Image"
// replaces the animation strip at once. Both happen on the user-interface thread, where every icon is
// composed, so no composition ever sees the strip half replaced.
INT_PTR CALLBACK BehaviourDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
