// What one open previewer remembers, kept on its dialog window (DWLP_USER) from WM_INITDIALOG to
// WM_DESTROY: each open previewer has its own, so two docklet instances can each have one open.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class MailAction;

struct PreviewerState {
  // The account each entry of the account box stands for, in the box's order: a choice is taken by
  // the account's identity, never by its position among the accounts (which change while the box is open).
  std::vector<uint32_t> entryAccountIds;
  // What the list box shows: the account (0: none) and, per line, its text and its message's identity.
  uint32_t shownAccountId = 0;
  std::vector<std::string> shownLines;
  std::vector<std::string> shownIds;
  // The Get or Delete running on its worker, or null; and the control that had the keyboard focus
  // when it started (one of those it disables), to have it back when it ends.
  MailAction* action = nullptr;
  HWND focusBeforeAction = nullptr;
  // The instance's previewer before this one opened (named again when this one closes).
  HWND previousPreviewer = nullptr;
};

inline PreviewerState* PreviewerStateOf(HWND dialog) {
  return dialog ? reinterpret_cast<PreviewerState*>(GetWindowLongPtrA(dialog, DWLP_USER)) : nullptr;
}
