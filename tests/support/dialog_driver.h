// Drives this process's real dialogs, message boxes and pop-up menus from a second thread, as a user
// would: find the window, read and set its controls, click, press keys. The window's own thread runs
// its modal loop meanwhile (inside the export under test); everything here reaches it through
// messages, so it can never be done by calling a dialog procedure directly.
//
//   DriverThread driver([&] {
//     dialog_driver::Dialog dialog = dialog_driver::WaitForDialog("E-mail previewer");
//     dialog.SelectComboItem(1025, 0);
//     dialog.Close();
//   });
//   slot->LeftClick();  // returns when the dialog has closed
//   driver.Join();
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "poll_until.h"

namespace dialog_driver {

constexpr DWORD kDefaultTimeout = 10000;

// A top-level dialog (class #32770, message boxes included) of this process with this caption (and,
// when `owner` is given, owned by that window).
HWND FindDialog(const char* caption, HWND owner = nullptr);
// Waits until FindDialog finds it and its thread's loop is idle; null on timeout.
HWND WaitForDialogWindow(const char* caption, DWORD timeout = kDefaultTimeout, HWND owner = nullptr);
bool WaitUntilGone(HWND window, DWORD timeout = kDefaultTimeout);
// Polls `done` every 10 ms until it holds or the time is up.
inline bool WaitFor(const std::function<bool()>& done, DWORD timeout = kDefaultTimeout) {
  return PollUntil(done, timeout);
}

// Posts a message to a window of another thread and waits until that thread's message loop has taken
// it (a WH_GETMESSAGE hook on the thread), then until the thread is idle again or runs a nested loop.
bool PostAndWaitTaken(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout = kDefaultTimeout);
// Waits until the window's thread has handled everything sent before (a message sent through it).
bool Settle(HWND window, DWORD timeout = kDefaultTimeout);

class Dialog {
 public:
  Dialog() = default;
  explicit Dialog(HWND window) : window_(window) {}

  HWND Window() const { return window_; }
  bool Valid() const { return window_ && IsWindow(window_); }
  explicit operator bool() const { return Valid(); }
  HWND Control(int id) const { return GetDlgItem(window_, id); }

  std::string Caption() const;
  std::string Text(int id) const;
  void SetText(int id, const std::string& text) const;
  bool Enabled(int id) const;
  LONG Style(int id) const;
  std::string ClassName(int id) const;

  // List boxes and combo boxes: their lines, the selected index (-1 for none) and a choice made as
  // the user makes it (the selection, then the notification the control sends: LBN_SELCHANGE, or
  // CBN_SELCHANGE and CBN_SELENDOK), through the dialog's own loop.
  std::vector<std::string> ListItems(int id) const;
  int ListSelection(int id) const;
  void SelectListItem(int id, int index) const;
  std::vector<std::string> ComboItems(int id) const;
  int ComboSelection(int id) const;
  void SelectComboItem(int id, int index) const;

  // A click on a button (BM_CLICK, posted: a click that opens a message box returns at once).
  // False, and nothing happens, when the button is disabled or hidden: a user could not click it.
  bool Click(int id) const;
  // Keys through the dialog's own loop (IsDialogMessage sees them as a user's keys), posted to the
  // control that has the focus, or to the dialog when none has.
  void PressKey(UINT virtualKey) const;
  void PressEnter() const { PressKey(VK_RETURN); }
  void PressEscape() const { PressKey(VK_ESCAPE); }
  // The focused window of the dialog's thread, and moving the focus to a control (as Tab or a click would).
  HWND Focus() const;
  void FocusControl(int id) const;

  // The caption's close box: WM_CLOSE through the dialog's loop (as the system menu sends it).
  void Close() const;

  // Rectangles: the whole window in screen pixels, the client area, a control relative to the
  // dialog's client area; and pixels as this dialog's dialog units (its font's scale).
  RECT WindowRect() const;
  RECT ClientRect() const;
  RECT ControlRect(int id) const;
  RECT ToDialogUnits(const RECT& pixels) const;
  RECT ControlRectInDialogUnits(int id) const { return ToDialogUnits(ControlRect(id)); }
  // Resizes the whole window (as dragging the sizing border would), through the dialog's thread.
  void MoveTo(int left, int top, int width, int height) const;

 private:
  HWND window_ = nullptr;
};

Dialog WaitForDialog(const char* caption, DWORD timeout = kDefaultTimeout, HWND owner = nullptr);

// A message box: its caption, text (static 65535) and buttons (Yes 6, No 7, OK 1, Cancel 2).
struct MessageBoxSeen {
  bool seen = false;
  std::string text;
  UINT icon = 0;  // MB_ICONERROR, MB_ICONQUESTION, ... as far as the box shows which (0: unknown)
};
// Waits for the box with this caption, reads it and clicks `button`; waits until it has gone.
MessageBoxSeen AnswerMessageBox(const char* caption, int button, DWORD timeout = kDefaultTimeout);

// Every dialog and menu of this process still open, closed (a test that went wrong must not leave
// the modal call it drives waiting for ever).
void DismissEverything();

}  // namespace dialog_driver

// Runs a driver on a thread of its own. Join() (also the destructor) waits for it, dispatching the
// caller's messages meanwhile; a driver still
// waiting once the modal call under test has returned is given a few seconds, then the dialogs and
// menus it left open are dismissed so that nothing hangs.
class DriverThread {
 public:
  explicit DriverThread(std::function<void()> body);
  ~DriverThread() { Join(); }
  DriverThread(const DriverThread&) = delete;
  DriverThread& operator=(const DriverThread&) = delete;
  void Join();

 private:
  static DWORD WINAPI Run(void* parameter);
  std::function<void()> body_;
  HANDLE thread_ = nullptr;
  HANDLE callerReturned_ = nullptr;
};
