// The check cycle on the user-interface thread: starting a check, taking its answers as they arrive,
// and the new-mail actions and labels of a finished check.
#pragma once

struct DockletInstance;

// Starts a check unless one runs; without the mail library's CheckMail only the error label is set.
void StartCheck(DockletInstance& instance);
// Takes the answers the worker queued (the instance's notify window calls this).
void HandleCheckProgress(DockletInstance& instance);
// The instance goes: a running worker is let go; its answers are discarded.
void AbandonCheck(DockletInstance& instance);

constexpr char kMailLibraryMissingLabel[] = "Couldn't load 'postwren.func' properly!";
