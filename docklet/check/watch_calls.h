// The watch calls of a WatchSet bound to the mail library's exports: each watch posts `message` to
// `notifyWindow` (wParam: the watch number, lParam: what happened).
#pragma once
#include <windows.h>

#include "library_bindings.h"
#include "watch_set.h"

// Calls that watch nothing when the library lacks the watch exports or there is no window to post to.
WatchCalls LibraryWatchCalls(const MailLibrary& library, HWND notifyWindow, UINT message);
