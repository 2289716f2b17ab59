// The previewer's window as such: its placement (restored and stored), the layout of its controls on
// every resize, and the preview keeping Esc to itself.
#pragma once
#include <windows.h>

#include "settings.h"

// Moves the dialog to the saved placement when there is one the user can reach (its caption on a
// monitor); otherwise it stays centred in the template's size.
void RestorePlacement(HWND dialog, const DockletSettings& settings);
// The dialog's window rectangle into the four placement fields (width and height as sizes).
void StorePlacement(HWND dialog, DockletSettings& settings);
// Lays the controls out for a client area of `width` x `height` pixels.
void LayOut(HWND dialog, int width, int height);
// A multi-line edit in a dialog closes the dialog on Esc (it posts WM_CLOSE); the previewer stays open.
void KeepEscapeFromThePreview(HWND dialog);
void RestorePreviewProcedure(HWND dialog);
