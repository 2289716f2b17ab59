// The instance's hidden message-only window: the worker posts to it, and its handler runs on the
// user-interface thread that created it.
#pragma once
#include <windows.h>

struct DockletInstance;

// A message-only window (a subclassed system "STATIC" window, so no class of this module stays
// registered after it unloads) that forwards the check's messages to the instance.
// Destroying it (DestroyWindow) is all it takes to end it: nothing reaches the instance afterwards.
HWND CreateNotifyWindow(DockletInstance& instance);
