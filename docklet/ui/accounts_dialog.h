// The accounts dialog (template 101): adds, edits and removes the instance's mail accounts.
#pragma once
#include <windows.h>

// The dialog's parameter is the DockletInstance. Every change is made to the account list at once, on
// the user-interface thread; a running check works on copies and its answers find their accounts by
// identity, so an account rewritten or removed meanwhile simply gets no answer. An account given
// another server, user name or port loses its stored lines and identities, and an open previewer's
// account box follows every change.
INT_PTR CALLBACK AccountsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
