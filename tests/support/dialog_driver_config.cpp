/*
 * Plays the user for dialogs and pop-up menus whose modal loops run on another thread. State is
 * read with sent messages and window queries, while clicks, keys and close commands are posted, so
 * that a modal loop they start cannot block the caller. Settle posts a marker message behind such
 * dialog input; a hook on the dialog's thread records the marker's token in gSettledToken, and
 * Settle polls for it. Menus get no marker: there the code watches the highlight and the open menu
 * windows. WhileModal supplies the two threads and keeps the modal call on the caller's.
 */
#include "dialog_driver_config.h"

#include <atomic>
#include <thread>

namespace dialog_driver {
namespace {

constexpr DWORD kPollMilliseconds = 10;

// The condition is tested before the clock, so it runs at least once even with a zero timeout. The
// unsigned subtraction stays right when the tick count wraps: start 0xFFFFFFF0 and now 0x10 give
// 32 ms.
bool Poll(const std::function<bool()>& done, DWORD timeout) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeout) return false;
    Sleep(kPollMilliseconds);
  }
  return true;
}

struct WindowSearch {
  const char* className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<WindowSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && IsWindowVisible(window) && ClassOf(window) == search.className)
    search.found.push_back(window);
  return TRUE;
}

// Visible top-level windows of this process of one class.
std::vector<HWND> OwnWindows(const char* className) {
  WindowSearch search{className, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::atomic<WPARAM> gSettledToken{0};
std::atomic<WPARAM> gNextToken{0};
UINT SettleMessage() {
  static const UINT message = RegisterWindowMessageA("dialog_driver_settle");
  return message;
}

// Runs on the hooked thread when one of its loops fetches a message. Only PM_REMOVE counts: a mere
// peek leaves the marker queued and would report it too early.
LRESULT CALLBACK SeeMessages(int code, WPARAM removal, LPARAM message) {
  const MSG* msg = reinterpret_cast<const MSG*>(message);
  if (code == HC_ACTION && removal == PM_REMOVE && msg->message == SettleMessage()) gSettledToken = msg->wParam;
  return CallNextHookEx(nullptr, code, removal, message);
}

// Both windows must belong to the same thread, whose queue then puts the marker behind the
// message.
void PostAndSettle(HWND target, HWND settleOn, UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessageA(target, message, wParam, lParam);
  Settle(settleOn);
}

HMENU MenuOf(HWND menuWindow) { return reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0)); }

int Highlighted(HMENU menu) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i)
    if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) return i;
  return -1;
}

// Compares menu handles because the parent menu's window is still open and has the same class.
HWND MenuWindowShowing(HMENU menu, DWORD timeout) {
  HWND found = nullptr;
  Poll(
      [&] {
        for (HWND window : OwnWindows("#32768"))
          if (MenuOf(window) == menu) found = window;
        return found != nullptr;
      },
      timeout);
  return found;
}

// Moves the highlight down to `position`. Moving clears the old item before it sets the new one, so
// each step waits until an item is highlighted again.
bool HighlightPosition(HWND menuWindow, HMENU menu, int position, DWORD timeout) {
  // Down wraps at the end, so the bound only stops a search for a position that never lights up: 3
  // items allow 7 rounds.
  for (int steps = 0; steps <= GetMenuItemCount(menu) * 2; ++steps) {
    const int now = Highlighted(menu);
    if (now == position) return true;
    PostMessageA(menuWindow, WM_KEYDOWN, VK_DOWN, 1);
    if (!Poll([&] { return Highlighted(menu) >= 0 && Highlighted(menu) != now; }, timeout)) return false;
  }
  return false;
}

}  // namespace

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// The caption must match in full. If several dialogs match in one pass, the last one enumerated
// wins.
HWND WaitForDialog(const char* caption, DWORD timeout) {
  HWND found = nullptr;
  Poll(
      [&] {
        for (HWND window : OwnWindows("#32770")) {
          char text[256] = {};
          GetWindowTextA(window, text, sizeof text);
          if (std::string(text) == caption) found = window;
        }
        return found != nullptr;
      },
      timeout);
  return found;
}

bool WaitUntilGone(HWND window, DWORD timeout) {
  return Poll([&] { return !IsWindow(window); }, timeout);
}

void Settle(HWND window) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  // On the window's own thread the wait would block the very loop that has to take the marker.
  if (!thread || thread == GetCurrentThreadId()) return;
  // The hook goes in before the marker is posted, or the loop could take the marker unseen.
  HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, SeeMessages, nullptr, thread);
  // Tokens only grow, so a later marker also proves an earlier one: 5 seen satisfies a wait for 4.
  // The wait also ends when the window is destroyed, since its queued marker goes with it.
  const WPARAM token = ++gNextToken;
  if (PostMessageA(window, SettleMessage(), token, 0))
    Poll([&] { return gSettledToken >= token || !IsWindow(window); }, kWaitMilliseconds);
  if (hook) UnhookWindowsHookEx(hook);
}

std::string Text(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  // The length leaves out the terminating null that WM_GETTEXT writes: "abc" gives 3, a buffer of
  // 4 and a cut back to 3.
  const LRESULT length = SendMessageA(control, WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

void SetText(HWND dialog, int id, const std::string& text) {
  SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool IsChecked(HWND dialog, int id) { return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// If the click opens a nested dialog, that dialog's loop runs on the same thread and takes the
// marker, so this returns while the click is still being handled.
void Click(HWND dialog, int id) { PostAndSettle(GetDlgItem(dialog, id), dialog, BM_CLICK, 0, 0); }

void PressKey(HWND dialog, UINT virtualKey) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
  // The focus may sit in another window of the thread, such as a second dialog; the key then goes
  // to the dialog itself.
  HWND target =
      info.hwndFocus && (info.hwndFocus == dialog || IsChild(dialog, info.hwndFocus)) ? info.hwndFocus : dialog;
  PostMessageA(target, WM_KEYDOWN, virtualKey, 1);
  // Bits 30 and 31 mark the release of a key that was down. If the key-down has already destroyed
  // the dialog, Settle finds no thread and returns at once.
  PostAndSettle(target, dialog, WM_KEYUP, virtualKey, 0xC0000001);
}

void CloseBox(HWND dialog) { PostAndSettle(dialog, dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

std::vector<std::string> ListItems(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  std::vector<std::string> items;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::string text(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    // LB_GETTEXTLEN may report more than the text needs, so the string is cut to the count
    // LB_GETTEXT returns.
    text.resize(static_cast<size_t>(SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    items.push_back(text);
  }
  return items;
}

int ListSelection(HWND dialog, int id) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, id), LB_GETCURSEL, 0, 0));
}

void ClickListItem(HWND dialog, int id, int index) {
  HWND list = GetDlgItem(dialog, id);
  RECT item{};
  SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  const LPARAM point = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, point);
  PostAndSettle(list, dialog, WM_LBUTTONUP, 0, point);
}

std::vector<std::string> ComboItems(HWND dialog, int id) {
  HWND combo = GetDlgItem(dialog, id);
  std::vector<std::string> items;
  const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::string text(static_cast<size_t>(SendMessageA(combo, CB_GETLBTEXTLEN, i, 0)) + 1, '\0');
    text.resize(static_cast<size_t>(SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    items.push_back(text);
  }
  return items;
}

int ComboSelection(HWND dialog, int id) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0));
}

RECT ControlRectInDialogUnits(HWND dialog, HWND control) {
  RECT pixels{};
  GetWindowRect(control, &pixels);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&pixels), 2);
  // The dialog's own scale, from its font: 1000 x 1000 dialog units in pixels.
  RECT scale{0, 0, 1000, 1000};
  // Mapping 1000 units instead of one keeps the fraction of the scale: at 1.5 pixels a unit,
  // scale.right is 1500 and 75 pixels become 50 units.
  MapDialogRect(dialog, &scale);
  auto x = [&](LONG px) { return static_cast<LONG>((px * 1000.0) / scale.right + 0.5); };
  auto y = [&](LONG px) { return static_cast<LONG>((px * 1000.0) / scale.bottom + 0.5); };
  return {x(pixels.left), y(pixels.top), x(pixels.right), y(pixels.bottom)};
}

SIZE ClientSizeInDialogUnits(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  RECT scale{0, 0, 1000, 1000};
  MapDialogRect(dialog, &scale);
  return {static_cast<LONG>(client.right * 1000.0 / scale.right + 0.5),
          static_cast<LONG>(client.bottom * 1000.0 / scale.bottom + 0.5)};
}

std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    controls.push_back(child);
  return controls;
}

// Positions count separators too. Path {2, 0} highlights item 2, opens its submenu with Right,
// highlights item 0 there and presses Enter. True means Enter was posted, not that the menu has
// closed; an empty path gives false.
bool ChooseMenuItem(const std::vector<int>& path, DWORD timeout) {
  HWND menuWindow = nullptr;
  if (!Poll(
          [&] {
            std::vector<HWND> menus = OwnWindows("#32768");
            if (!menus.empty()) menuWindow = menus.front();
            return menuWindow != nullptr;
          },
          timeout))
    return false;
  for (size_t level = 0; level < path.size(); ++level) {
    HMENU menu = MenuOf(menuWindow);
    if (!HighlightPosition(menuWindow, menu, path[level], timeout)) return false;
    if (level + 1 == path.size()) {
      PostMessageA(menuWindow, WM_KEYDOWN, VK_RETURN, 1);
      return true;
    }
    HMENU submenu = GetSubMenu(menu, path[level]);
    PostMessageA(menuWindow, WM_KEYDOWN, VK_RIGHT, 1);
    menuWindow = MenuWindowShowing(submenu, timeout);
    if (!menuWindow) return false;
  }
  return false;
}

void WhileModal(const std::function<void()>& modal, const std::function<void()>& user) {
  std::atomic<bool> modalEnded{false};
  std::thread driver([&] {
    user();
    // Whatever the user left open is closed, so that the modal call returns.
    const DWORD start = GetTickCount();
    // Repeated every 50 ms, for up to 30 seconds, because closing one menu level or dialog can
    // leave another open beneath it.
    while (!modalEnded && GetTickCount() - start < 3 * kWaitMilliseconds) {
      for (HWND menu : OwnWindows("#32768")) PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 1);
      for (HWND dialog : OwnWindows("#32770")) PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      Sleep(50);
    }
  });
  modal();
  // Must be set before the join, or the driver would keep closing windows until its time ran out.
  modalEnded = true;
  driver.join();
}

}  // namespace dialog_driver
