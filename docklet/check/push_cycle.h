// Push on the dock's thread: the instance's watches kept in line with its accounts, and the checks
// that a watch, a resume from sleep, the network coming back or the user ask for.
#pragma once
#include <windows.h>

struct DockletInstance;

// What each watch posts to the instance's notify window (wParam: the watch, lParam: what happened).
constexpr UINT kWatchMessage = WM_APP + 0x32;

// Makes the instance's watch set (after its notify window) and starts its watches. Without the mail
// library's watch exports nothing is watched: the minute check is all there is.
void StartWatches(DockletInstance& instance);
// Brings the watches in line with the accounts: a new or edited account gets a new watch, a removed one
// loses its watch. After creation, after each change in the accounts dialog and after each check.
void SyncWatches(DockletInstance& instance);
// Stops every watch (before the notify window goes).
void StopWatches(DockletInstance& instance);

// A watch's message: a change checks that account, now or once the running check has ended; a watch
// that began pushing, or whose login was refused, gets its account checked too.
void HandleWatchMessage(DockletInstance& instance, WPARAM watch, LPARAM what);
// After a check ended: the watches follow the accounts, and the accounts that waited are checked.
void ContinueAfterCheck(DockletInstance& instance);
// Resume, the network back: every account is checked now (after the running check, if one runs) and
// every watch reconnects.
void CheckEverythingNow(DockletInstance& instance);
// The user asked for a check: the watches stopped by a refused login try again, and every account is
// checked.
void CheckByHand(DockletInstance& instance);
