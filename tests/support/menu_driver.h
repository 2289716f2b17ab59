// Drives a pop-up menu of TrackPopupMenu (window class #32768) from a second thread by keyboard, as a
// user would: the keys go into the menu's own loop. The menu's contents are read through MN_GETHMENU.
//
//   MenuDriver menu;
//   if (menu.WaitOpen()) menu.Choose({"Configure", "docklets label..."});
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "dialog_driver.h"

namespace dialog_driver {

struct MenuItem {
  std::string text;  // as stored (mnemonic markers included)
  UINT id = 0;       // command id; 0 for separators and submenus
  bool separator = false;
  bool submenu = false;
  bool highlighted = false;
  bool enabled = true;
};

// A menu's items, read from the menu itself (also for menus a test built without showing them).
std::vector<MenuItem> ReadMenu(HMENU menu);
// The submenu at `position` of `menu`, or null.
HMENU SubmenuAt(HMENU menu, int position);

class MenuDriver {
 public:
  // Waits until a pop-up menu of this process is on screen.
  bool WaitOpen(DWORD timeout = kDefaultTimeout);
  // The open menu windows, the first opened first (a submenu opens a window of its own).
  std::vector<HWND> OpenWindows() const;
  // The items of the innermost open menu (or of level `level`, 0 the main menu).
  std::vector<MenuItem> Items(int level = -1) const;
  // The path of item texts, each one level deeper: every step but the last opens a submenu (Right),
  // the last is chosen (Enter). Returns false when an item is not found or a step did not happen.
  bool Choose(const std::vector<std::string>& path);
  // Opens the submenus along `path` and leaves them open (for looking at them).
  bool Open(const std::vector<std::string>& path);
  // Escape, as many times as menus are open, and waits until none is.
  bool Dismiss();
  // Moves the highlight of the innermost menu to the item with this text (Down until it is there).
  bool Highlight(const std::string& text);
  bool WaitAllClosed(DWORD timeout = kDefaultTimeout) const;

 private:
  bool PostKey(UINT virtualKey) const;
  int HighlightedIndex(HWND window) const;
};

}  // namespace dialog_driver
