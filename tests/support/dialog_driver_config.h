// Drives this process's real dialogs and pop-up menus from a second thread, as a user would: find a
// dialog by caption, read and type into its controls, click, press keys that go through the dialog's
// own message loop, pick menu items with the keyboard. Every action that posts input waits until the
// dialog's thread has taken it (a WH_GETMESSAGE hook sees a marker posted after it).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace dialog_driver {

constexpr DWORD kWaitMilliseconds = 10000;

// A visible dialog (class #32770) of this process with this caption; null after the timeout.
HWND WaitForDialog(const char* caption, DWORD timeout = kWaitMilliseconds);
// True once the window no longer exists.
bool WaitUntilGone(HWND window, DWORD timeout = kWaitMilliseconds);
// Returns once the window's thread has taken every message posted to it before.
void Settle(HWND window);

std::string Text(HWND dialog, int id);
void SetText(HWND dialog, int id, const std::string& text);
bool IsChecked(HWND dialog, int id);
bool IsEnabled(HWND dialog, int id);

// A click on a button: posted, so that a dialog the click opens does not block the driver.
void Click(HWND dialog, int id);
// Enter or Escape, through the dialog's message loop, as if typed into the control that has the focus.
void PressKey(HWND dialog, UINT virtualKey);
// The caption's close box (the window menu's Close).
void CloseBox(HWND dialog);

std::vector<std::string> ListItems(HWND dialog, int id);
int ListSelection(HWND dialog, int id);
// Clicks on item `index` of a list box, which selects it and notifies the dialog.
void ClickListItem(HWND dialog, int id, int index);
std::vector<std::string> ComboItems(HWND dialog, int id);
int ComboSelection(HWND dialog, int id);

// A control's rectangle in the dialog's client area, in dialog units of that dialog.
RECT ControlRectInDialogUnits(HWND dialog, HWND control);
// The dialog's client size in dialog units.
SIZE ClientSizeInDialogUnits(HWND dialog);
// The dialog's child windows in tab order (Z order).
std::vector<HWND> Controls(HWND dialog);
std::string ClassOf(HWND window);

// Waits for the pop-up menu, then opens each position of `path` in turn (submenus to the right) and
// chooses the last one with Enter.
bool ChooseMenuItem(const std::vector<int>& path, DWORD timeout = kWaitMilliseconds);

// Runs `user` on a second thread while `modal` (which opens menus or dialogs) runs on this one. When
// `user` returns, whatever it left open is closed, so a failed test never hangs in a modal loop.
void WhileModal(const std::function<void()>& modal, const std::function<void()>& user);

}  // namespace dialog_driver
