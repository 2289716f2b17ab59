// The instance's hidden top-level window that hears the system resume from sleep or hibernation
// (WM_POWERBROADCAST reaches top-level windows only, never message-only ones).
#pragma once
#include <windows.h>

struct DockletInstance;

// A subclassed system "STATIC" window, never shown (so no class of this module stays registered after
// it unloads). On resume every account is checked at once and every watch reconnects. Destroying it
// ends it.
HWND CreatePowerWindow(DockletInstance& instance);
