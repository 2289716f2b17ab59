// The instance's hidden message-only window: the check worker, the watches and the address-change
// wait post to it, and its handler runs on the user-interface thread that created it.
#pragma once
#include <windows.h>

struct DockletInstance;

// A message-only window (a subclassed system "STATIC" window, so no class of this module stays
// registered after it unloads) that forwards the check's, the watches' and the network's messages to
// the instance.
// Destroying it (DestroyWindow) is all it takes to end it: nothing reaches the instance afterwards.
HWND CreateNotifyWindow(DockletInstance& instance);

// Takes the running check's answers and concludes the check once the last one is in: the notify
// window's handler, and the sound watch tick, which so also finds a check whose wake-ups were lost.
// A check that ended is followed by the checks that waited for it. Returns false when the instance was
// destroyed meanwhile (inside the refresh question, which then freed it).
bool ServeCheckProgress(DockletInstance* instance);

// What the address-change wait posts (the instance's addressChanges).
constexpr UINT kAddressChangedMessage = WM_APP + 0x33;
