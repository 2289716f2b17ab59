/*
 * Drives this process's dialogs from a second thread: finds a window by its caption, reads its
 * controls with sent messages, and operates it with posted ones. Posting matters because a handler
 * may open a nested modal loop, which would hold up a sender until that loop ends.
 * PostAndWaitTaken therefore posts, and a message hook tells it when the target's thread has
 * removed the message from its queue. DriverThread runs such a script while the calling thread is
 * inside the call under test, and Join keeps that thread answering messages until the script is
 * done.
 */
#include "dialog_driver.h"

#include <atomic>
#include <cstdio>

#include "driver_internal.h"

namespace dialog_driver {
namespace {

using internal::ClassOf;
using internal::KeyData;
using internal::OfThisProcess;

std::string WindowText(HWND window) {
  if (!window) return {};
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kDefaultTimeout, &length)) return {};
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]), SMTO_NORMAL, kDefaultTimeout,
                      &copied);
  // The text may change between the two messages, so the size comes from what was copied; a
  // timeout leaves it 0 and the result empty.
  text.resize(copied);
  return text;
}

struct DialogSearch {
  const char* caption;
  HWND owner;
  HWND found;
};

// Returning TRUE goes on to the next window, FALSE ends the enumeration at the first match.
// "#32770" is the class of standard dialogs and message boxes. The owner counts only when the
// caller gave one.
BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<DialogSearch*>(parameter);
  if (!OfThisProcess(window) || !IsWindowVisible(window) || ClassOf(window) != "#32770") return TRUE;
  char caption[512] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (std::string(caption) != search->caption) return TRUE;
  if (search->owner && GetWindow(window, GW_OWNER) != search->owner) return TRUE;
  search->found = window;
  return FALSE;
}

BOOL CALLBACK CollectOwnTopLevel(HWND window, LPARAM parameter) {
  if (OfThisProcess(window) && IsWindowVisible(window))
    reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
  return TRUE;
}

// What PostAndWaitTaken waits for; the hook runs on the target's thread.
struct TakenWatch {
  HWND window;
  UINT message;
  // Manual-reset event that the hook sets once the message has been removed.
  HANDLE taken;
};
// The hook procedure has no parameter for user data, so it finds the current watch here. It points
// into the stack frame of the PostAndWaitTaken call in progress and is null between calls.
std::atomic<TakenWatch*> watched{nullptr};
CRITICAL_SECTION* WatchLock() {
  static CRITICAL_SECTION lock;
  // A static's initializer runs exactly once, even when several threads arrive together, so the
  // lock is initialized before anyone enters it.
  static bool ready = [] {
    InitializeCriticalSection(&lock);
    return true;
  }();
  (void)ready;
  return &lock;
}

LRESULT CALLBACK GetMessageHook(int code, WPARAM removal, LPARAM parameter) {
  // The hook also runs when a thread merely peeks at a message and leaves it queued; only a
  // removal counts as taken.
  if (code == HC_ACTION && removal == PM_REMOVE) {
    const MSG* message = reinterpret_cast<const MSG*>(parameter);
    TakenWatch* watch = watched.load();
    if (watch && message->hwnd == watch->window && message->message == watch->message) SetEvent(watch->taken);
  }
  return CallNextHookEx(nullptr, code, removal, parameter);
}

// The lines of a list box or a combo box, through the control's own count, length and text messages.
std::vector<std::string> ItemsOf(HWND control, UINT countMessage, UINT lengthMessage, UINT textMessage) {
  std::vector<std::string> items;
  // An error gives a negative count, so the loop is skipped and the list comes back empty.
  const int count = static_cast<int>(SendMessageA(control, countMessage, 0, 0));
  for (int i = 0; i < count; ++i) {
    const int length = static_cast<int>(SendMessageA(control, lengthMessage, i, 0));
    // One byte more than the length, for the terminating null that the control writes; the resize
    // below drops it.
    std::string item(length > 0 ? length + 1 : 1, '\0');
    const int copied = static_cast<int>(SendMessageA(control, textMessage, i, reinterpret_cast<LPARAM>(&item[0])));
    item.resize(copied > 0 ? copied : 0);
    items.push_back(item);
  }
  return items;
}

}  // namespace

HWND FindDialog(const char* caption, HWND owner) {
  DialogSearch search{caption, owner, nullptr};
  EnumWindows(&MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForDialogWindow(const char* caption, DWORD timeout, HWND owner) {
  HWND found = nullptr;
  WaitFor([&] { return (found = FindDialog(caption, owner)) != nullptr; }, timeout);
  // A window can be visible while its thread is still setting it up, so wait for that thread to
  // answer. The window is returned even when no answer comes in time.
  if (found) Settle(found, timeout);
  return found;
}

bool WaitUntilGone(HWND window, DWORD timeout) {
  // A hidden window counts as gone too, since a dialog may be hidden without being destroyed.
  return WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeout);
}

bool Settle(HWND window, DWORD timeout) {
  DWORD_PTR result = 0;
  // WM_NULL asks nothing of the window, so a reply only shows that its thread is handling sent
  // messages.
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, timeout, &result) != 0;
}

bool PostAndWaitTaken(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout) {
  // There is room for one watch at a time, so concurrent callers take turns.
  EnterCriticalSection(WatchLock());
  TakenWatch watch{window, message, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  watched.store(&watch);
  // The watch is stored and the hook set before the post; otherwise the thread could remove the
  // message unseen and the wait would run into its timeout.
  HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, &GetMessageHook, nullptr, GetWindowThreadProcessId(window, nullptr));
  bool taken = false;
  if (PostMessageA(window, message, wParam, lParam))
    taken = hook ? WaitForSingleObject(watch.taken, timeout) == WAIT_OBJECT_0 : true;
  if (hook) UnhookWindowsHookEx(hook);
  watched.store(nullptr);
  CloseHandle(watch.taken);
  LeaveCriticalSection(WatchLock());
  // Handled once the thread takes a sent message again (after the handler, or inside a nested loop).
  if (taken && IsWindow(window)) Settle(window, timeout);
  return taken;
}

// ---------------------------------------------------------------------------------------------------
std::string Dialog::Caption() const { return WindowText(window_); }
std::string Dialog::Text(int id) const { return WindowText(Control(id)); }
void Dialog::SetText(int id, const std::string& text) const {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, kDefaultTimeout,
                      &result);
}
bool Dialog::Enabled(int id) const { return IsWindowEnabled(Control(id)) != FALSE; }
LONG Dialog::Style(int id) const { return GetWindowLongA(Control(id), GWL_STYLE); }
std::string Dialog::ClassName(int id) const { return ClassOf(Control(id)); }

std::vector<std::string> Dialog::ListItems(int id) const {
  return ItemsOf(Control(id), LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

int Dialog::ListSelection(int id) const { return static_cast<int>(SendMessageA(Control(id), LB_GETCURSEL, 0, 0)); }

void Dialog::SelectListItem(int id, int index) const {
  SendMessageA(Control(id), LB_SETCURSEL, index, 0);
  // LB_SETCURSEL raises no notification, so the dialog is told of the change as if the user had
  // picked the line.
  PostAndWaitTaken(window_, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(Control(id)));
}

std::vector<std::string> Dialog::ComboItems(int id) const {
  return ItemsOf(Control(id), CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

int Dialog::ComboSelection(int id) const { return static_cast<int>(SendMessageA(Control(id), CB_GETCURSEL, 0, 0)); }

void Dialog::SelectComboItem(int id, int index) const {
  HWND combo = Control(id);
  // As with the list box, setting the selection in code notifies nobody; both messages a handler
  // might act on are posted afterwards.
  SendMessageA(combo, CB_SETCURSEL, index, 0);
  PostAndWaitTaken(window_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  PostAndWaitTaken(window_, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
}

bool Dialog::Click(int id) const {
  HWND button = Control(id);
  // Refuses what a user could not click: a missing, disabled or hidden button.
  if (!button || !IsWindowEnabled(button) || !IsWindowVisible(button)) return false;
  // True means the click was taken, not that its handler has finished: it may be inside a dialog
  // it opened.
  return PostAndWaitTaken(button, BM_CLICK, 0, 0);
}

HWND Dialog::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // GetFocus would answer for the calling thread only, so the dialog's thread is queried instead.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

void Dialog::FocusControl(int id) const {
  // TRUE says that the first parameter is a control's handle and not a direction to move in.
  PostAndWaitTaken(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
}

void Dialog::PressKey(UINT virtualKey) const {
  HWND focus = Focus();
  // Chosen once, so the key-up goes to the same window even if the key-down moves the focus. A
  // focus outside this dialog is ignored in favour of the dialog itself.
  HWND target = focus && (focus == window_ || IsChild(window_, focus)) ? focus : window_;
  PostAndWaitTaken(target, WM_KEYDOWN, virtualKey, KeyData(virtualKey, false));
  PostAndWaitTaken(target, WM_KEYUP, virtualKey, KeyData(virtualKey, true));
}

void Dialog::Close() const { PostAndWaitTaken(window_, WM_SYSCOMMAND, SC_CLOSE, 0); }

RECT Dialog::WindowRect() const {
  RECT rect{};
  GetWindowRect(window_, &rect);
  return rect;
}

RECT Dialog::ClientRect() const {
  RECT rect{};
  GetClientRect(window_, &rect);
  return rect;
}

RECT Dialog::ControlRect(int id) const {
  RECT rect{};
  GetWindowRect(Control(id), &rect);
  // The rectangle is passed as two points, turning screen coordinates into ones relative to the
  // dialog's client area.
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

RECT Dialog::ToDialogUnits(const RECT& pixels) const {
  // MapDialogRect only converts units to pixels, so a known rectangle is mapped and the ratio used
  // backwards. If 400 units come out as 600 pixels, 150 pixels are 150 * 400 / 600 = 100 units.
  RECT scale{0, 0, 400, 800};  // dialog units; mapped to pixels below
  MapDialogRect(window_, &scale);
  auto x = [&](LONG v) { return scale.right ? MulDiv(v, 400, scale.right) : 0; };
  auto y = [&](LONG v) { return scale.bottom ? MulDiv(v, 800, scale.bottom) : 0; };
  return RECT{x(pixels.left), y(pixels.top), x(pixels.right), y(pixels.bottom)};
}

void Dialog::MoveTo(int left, int top, int width, int height) const {
  // The asynchronous flag hands the move to the window's own thread without waiting for it, hence
  // the polling for the final rectangle.
  SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
  WaitFor([&] {
    RECT rect = WindowRect();
    return rect.left == left && rect.top == top && rect.right - rect.left == width && rect.bottom - rect.top == height;
  });
  Settle(window_);
}

Dialog WaitForDialog(const char* caption, DWORD timeout, HWND owner) {
  return Dialog(WaitForDialogWindow(caption, timeout, owner));
}

MessageBoxSeen AnswerMessageBox(const char* caption, int button, DWORD timeout) {
  MessageBoxSeen seen;
  HWND box = WaitForDialogWindow(caption, timeout);
  if (!box) return seen;
  seen.seen = true;
  seen.text = WindowText(GetDlgItem(box, 0xFFFF));
  if (HWND icon = GetDlgItem(box, 1088)) {
    const HICON shown = reinterpret_cast<HICON>(SendMessageA(icon, STM_GETICON, 0, 0));
    const struct {
      LPCSTR resource;
      UINT style;
    } kIcons[] = {{IDI_HAND, MB_ICONERROR},
                  {IDI_QUESTION, MB_ICONQUESTION},
                  {IDI_EXCLAMATION, MB_ICONWARNING},
                  {IDI_ASTERISK, MB_ICONINFORMATION}};
    for (const auto& known : kIcons)
      if (shown && shown == LoadIconA(nullptr, known.resource)) seen.icon = known.style;
  }
  // Clicked as a user would, again if the box was not ready for it yet.
  for (int tries = 0; tries < 25 && IsWindow(box); ++tries) {
    // If the box has no such button, only the waits remain: 25 times 200 ms, about 5 seconds, and
    // the box is still reported as seen.
    if (HWND control = GetDlgItem(box, button)) PostAndWaitTaken(control, BM_CLICK, 0, 0, 2000);
    WaitUntilGone(box, 200);
  }
  return seen;
}

void DismissEverything() {
  std::vector<HWND> windows;
  // The windows are collected first and closed afterwards, so none is closed from within the
  // enumeration.
  EnumWindows(&CollectOwnTopLevel, reinterpret_cast<LPARAM>(&windows));
  for (HWND window : windows) {
    const std::string kind = ClassOf(window);
    // "#32768" is the class of popup menus, which Escape closes.
    if (kind == "#32768") {
      PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, KeyData(VK_ESCAPE, false));
    } else if (kind == "#32770") {
      PostMessageA(window, WM_CLOSE, 0, 0);  // also closes a Yes/No message box under Wine
    }
  }
}

}  // namespace dialog_driver

// ---------------------------------------------------------------------------------------------------
DriverThread::DriverThread(std::function<void()> body) : body_(std::move(body)) {
  // Manual-reset, because Run may wait on it repeatedly and it has to stay set. It must exist
  // before the thread starts, as must body_, and the object has to outlive the thread.
  callerReturned_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  thread_ = CreateThread(nullptr, 0, &DriverThread::Run, this, 0, nullptr);
}

void DriverThread::Join() {
  // A second Join finds the handle cleared and returns at once.
  if (!thread_) return;
  SetEvent(callerReturned_);
  // The caller's thread goes on answering (as a dock's does) while the driver finishes: the driver may
  // still be waiting for a message it sent there.
  while (MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    // The queue is emptied completely, because the wait above wakes only for newly arrived input
    // and not for messages already seen.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  CloseHandle(thread_);
  CloseHandle(callerReturned_);
  thread_ = nullptr;
}

DWORD WINAPI DriverThread::Run(void* parameter) {
  auto* self = static_cast<DriverThread*>(parameter);
  self->body_();
  // The caller gets 10 seconds to return once the script is over. After that, a leftover dialog is
  // presumably holding it, so open dialogs and menus are dismissed every 500 ms until Join signals
  // the return.
  if (WaitForSingleObject(self->callerReturned_, 10000) == WAIT_OBJECT_0) return 0;
  std::fprintf(stderr, "dialog driver: the call under test still runs after the driver ended; dismissing\n");
  do dialog_driver::DismissEverything();
  while (WaitForSingleObject(self->callerReturned_, 500) != WAIT_OBJECT_0);
  return 0;
}
