/*
 * Works the process's open pop-up menus by keyboard and reads them through their menu handles.
 * OpenWindows lists the menu windows afresh on each call, main menu first and deepest submenu
 * last, and the other methods rely on that order: keys and highlighting go to the last window.
 * Choose runs Open for the leading path entries, then Highlight and Enter. After a posted key the
 * code polls the menus until the effect shows, because posting returns before the menu loop has
 * acted.
 */
#include "menu_driver.h"

#include <algorithm>

#include "driver_internal.h"

#ifndef MN_GETHMENU
#define MN_GETHMENU 0x01E1
#endif

namespace dialog_driver {
namespace {

BOOL CALLBACK CollectMenuWindows(HWND window, LPARAM parameter) {
  if (internal::OfThisProcess(window) && IsWindowVisible(window) && internal::ClassOf(window) == "#32768")
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
  return TRUE;
}

// A menu thread that does not answer in time leaves the handle null, which ReadMenu turns into an
// empty list.
HMENU MenuOf(HWND window) {
  DWORD_PTR menu = 0;
  SendMessageTimeoutA(window, MN_GETHMENU, 0, 0, SMTO_NORMAL, kDefaultTimeout, &menu);
  return reinterpret_cast<HMENU>(menu);
}

int IndexOf(const std::vector<MenuItem>& items, const std::string& text) {
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].separator && items[i].text == text) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::vector<MenuItem> ReadMenu(HMENU menu) {
  std::vector<MenuItem> items;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    if (!GetMenuItemInfoA(menu, i, TRUE, &info)) continue;
    MenuItem item;
    item.separator = (info.fType & MFT_SEPARATOR) != 0;
    item.submenu = info.hSubMenu != nullptr;
    item.id = item.submenu ? 0 : info.wID;
    item.highlighted = (info.fState & MFS_HILITE) != 0;
    item.enabled = (info.fState & MFS_DISABLED) == 0;
    if (!item.separator && info.cch > 0) {
      std::string text(info.cch + 1, '\0');
      info.fMask = MIIM_STRING;
      info.dwTypeData = &text[0];
      // cch goes in as the buffer size with the null and comes back as the length copied: "Open"
      // passes 5 and gets 4.
      info.cch = static_cast<UINT>(text.size());
      GetMenuItemInfoA(menu, i, TRUE, &info);
      text.resize(info.cch);
      item.text = text;
    }
    items.push_back(item);
  }
  return items;
}

HMENU SubmenuAt(HMENU menu, int position) { return GetSubMenu(menu, position); }

std::vector<HWND> MenuDriver::OpenWindows() const {
  std::vector<HWND> windows;
  EnumWindows(&CollectMenuWindows, reinterpret_cast<LPARAM>(&windows));
  std::reverse(windows.begin(), windows.end());  // z-order: a submenu lies above the menu that opened it
  return windows;
}

bool MenuDriver::WaitOpen(DWORD timeout) {
  return WaitFor([&] { return !OpenWindows().empty(); }, timeout);
}

bool MenuDriver::WaitAllClosed(DWORD timeout) const {
  return WaitFor([&] { return OpenWindows().empty(); }, timeout);
}

std::vector<MenuItem> MenuDriver::Items(int level) const {
  std::vector<HWND> windows = OpenWindows();
  if (windows.empty()) return {};
  // A negative level means the deepest open menu: with three open, -1 reads index 2.
  const size_t index = level < 0 ? windows.size() - 1 : static_cast<size_t>(level);
  if (index >= windows.size()) return {};
  return ReadMenu(MenuOf(windows[index]));
}

int MenuDriver::HighlightedIndex(HWND window) const {
  std::vector<MenuItem> items = ReadMenu(MenuOf(window));
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].highlighted) return static_cast<int>(i);
  return -1;
}

bool MenuDriver::PostKey(UINT virtualKey) const {
  std::vector<HWND> windows = OpenWindows();
  if (windows.empty()) return false;
  // Any menu window's keys reach the menu loop, which translates them (Enter acts through WM_CHAR).
  return PostMessageA(windows.back(), WM_KEYDOWN, virtualKey, internal::KeyData(virtualKey, false)) != FALSE;
}

bool MenuDriver::Highlight(const std::string& text) {
  std::vector<HWND> windows = OpenWindows();
  if (windows.empty()) return false;
  HWND window = windows.back();
  const std::vector<MenuItem> items = ReadMenu(MenuOf(window));
  const int target = IndexOf(items, text);
  if (target < 0) return false;
  // Down wraps round, so little more than one full pass is enough: 5 items allow 7 rounds.
  for (size_t step = 0; step <= items.size() + 1; ++step) {
    const int now = HighlightedIndex(window);
    if (now == target) return true;
    if (!PostKey(VK_DOWN)) return false;
    // The old highlight goes before the new one comes: wait for the new one, or keys overshoot.
    if (!WaitFor(
            [&] {
              const int next = HighlightedIndex(window);
              return next >= 0 && next != now;
            },
            2000))
      return false;
  }
  return HighlightedIndex(window) == target;
}

bool MenuDriver::Open(const std::vector<std::string>& path) {
  for (const std::string& text : path) {
    // Counted before the Right key, so that a larger count afterwards shows that the submenu has
    // opened.
    const size_t before = OpenWindows().size();
    if (before == 0 || !Highlight(text)) return false;
    if (!PostKey(VK_RIGHT)) return false;
    // A submenu opens with its first item highlighted.
    if (!WaitFor(
            [&] {
              std::vector<HWND> windows = OpenWindows();
              return windows.size() > before && HighlightedIndex(windows.back()) >= 0;
            },
            3000))
      return false;
  }
  return true;
}

// Path {"Configure", "SMTP..."} opens the first entry, highlights the second and presses Enter.
// Success means that all menu windows closed in time, not that the command has been carried out.
bool MenuDriver::Choose(const std::vector<std::string>& path) {
  // The end() - 1 below needs at least one entry.
  if (path.empty()) return false;
  if (!Open(std::vector<std::string>(path.begin(), path.end() - 1))) return false;
  if (!Highlight(path.back()) || !PostKey(VK_RETURN)) return false;
  return WaitAllClosed();
}

bool MenuDriver::Dismiss() {
  for (int tries = 0; tries < 10 && !OpenWindows().empty(); ++tries) {
    const size_t before = OpenWindows().size();
    // Escape closes one level at a time, so each round waits for the window count to drop before
    // the next key.
    PostKey(VK_ESCAPE);
    WaitFor([&] { return OpenWindows().size() < before; }, 2000);
  }
  return WaitAllClosed();
}

}  // namespace dialog_driver
