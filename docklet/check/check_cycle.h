// The check cycle on the user-interface thread: starting a check, taking its answers as they arrive,
// and the new-mail actions and labels of a finished check.
#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

struct DockletInstance;

// Starts a check of every account unless one runs; without the mail library's CheckMail only the
// error label is set.
void StartCheck(DockletInstance& instance);
// Starts a check of the accounts named (those that still exist), quietly: the label changes only
// when the check ends. False when a check runs (nothing is started; the caller keeps the request).
bool StartCheckOf(DockletInstance& instance, const std::vector<uint32_t>& accountIds);
// Takes the answers the worker queued (the instance's notify window calls this). True once the last
// answer is in: the check is then to be concluded with FinishCheck (after the refresh question, which
// the caller asks).
bool TakeCheckAnswers(DockletInstance& instance);
// The steps after the last answer: the new-mail actions, the labels and the icon; the worker is let go.
void FinishCheck(DockletInstance& instance);
// The total changed outside a check (a message deleted in the previewer, an account's lines dropped
// with its old server or login): the icon and the label show it at once, as a check's conclusion
// would, but without the new-mail actions (no animation start, no attention, no sound: the new-mail
// flag is left as it is).
void ShowChangedTotal(DockletInstance& instance);
// The instance goes: a running worker is let go; its answers are discarded.
void AbandonCheck(DockletInstance& instance);

constexpr char kMailLibraryMissingLabel[] = "Couldn't load 'postwren.func' properly!";

// What the worker posts to the instance's notify window after each answer.
constexpr UINT kCheckProgressMessage = WM_APP + 0x31;
