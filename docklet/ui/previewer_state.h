// What one open previewer remembers, kept on its dialog window (DWLP_USER) from WM_INITDIALOG to
// WM_DESTROY: each open previewer has its own, so two docklet instances can each have one open.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class MailAction;

struct PreviewerState {
  // What the list box shows: the account (0: none) and, per line, its text and its message's identity.
  uint32_t shownAccountId = 0;
  std::vector<std::string> shownLines;
  std::vector<std::string> shownIds;
  // The Get or Delete running on its worker, or null.
  MailAction* action = nullptr;
  // The instance's previewer before this one opened (named again when this one closes).
  HWND previousPreviewer = nullptr;
};

inline PreviewerState* PreviewerStateOf(HWND dialog) {
  return dialog ? reinterpret_cast<PreviewerState*>(GetWindowLongPtrA(dialog, DWLP_USER)) : nullptr;
}
