// The e-mail previewer: a modal dialog (template 104) in which the user picks an account, sees one line
// per message of its last check, reads a message as text or deletes it on the server.
#pragma once
#include <windows.h>

struct DockletInstance;
struct MailAccount;

// Opens the previewer owned by the docklet's window and returns when it has closed; false when the
// instance was destroyed meanwhile.
bool ShowPreviewer(DockletInstance& instance);
INT_PTR CALLBACK PreviewerDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
