#include "previewer_window.h"

#include "resource_ids.h"

namespace {

SIZE CurrentSize(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// A multi-line edit control in a dialog closes the dialog on Esc (it posts WM_CLOSE to it); the
// previewer stays open on Esc wherever the focus is, so the preview keeps that key to itself.
constexpr char kPreviewProcedureProperty[] = "PostwrenPreviewProc";

LRESULT CALLBACK PreviewTextProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  auto original = reinterpret_cast<WNDPROC>(GetPropA(edit, kPreviewProcedureProperty));
  if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_ESCAPE) return 0;
  return original ? CallWindowProcA(original, edit, message, wParam, lParam)
                  : DefWindowProcA(edit, message, wParam, lParam);
}

}  // namespace

// A saved placement is restored only where the user can reach it: its caption lies on a monitor.
void RestorePlacement(HWND dialog, const DockletSettings& settings) {
  if (settings.previewerWidth <= 0 || settings.previewerHeight <= 0) return;  // stays centred (DS_CENTER)
  const RECT caption{settings.previewerLeft, settings.previewerTop, settings.previewerLeft + settings.previewerWidth,
                     settings.previewerTop + GetSystemMetrics(SM_CYCAPTION)};
  if (!MonitorFromRect(&caption, MONITOR_DEFAULTTONULL)) return;
  MoveWindow(dialog, settings.previewerLeft, settings.previewerTop, settings.previewerWidth, settings.previewerHeight,
             TRUE);
}

void StorePlacement(HWND dialog, DockletSettings& settings) {
  RECT rect{};
  if (!GetWindowRect(dialog, &rect)) return;
  settings.previewerLeft = rect.left;
  settings.previewerTop = rect.top;
  settings.previewerWidth = rect.right - rect.left;
  settings.previewerHeight = rect.bottom - rect.top;
}

// The left column (accounts, lines) and the preview share the width; the list and the preview take
// the height; the buttons and the label keep their size.
void LayOut(HWND dialog, int width, int height) {
  const int middle = width / 2;
  auto move = [&](int id, int x, int y, int w, int h) { MoveWindow(GetDlgItem(dialog, id), x, y, w, h, TRUE); };
  auto keep = [&](int id, int x, int y) {
    const SIZE size = CurrentSize(GetDlgItem(dialog, id));
    move(id, x, y, size.cx, size.cy);
  };
  move(IDC_PREVIEWER_STATUS, 0, height - 15, width, 15);
  // A drop-down combo box's window height is that of its closed box, and the height it is moved with
  // is the room its list drops into: the list keeps the room it has.
  HWND combo = GetDlgItem(dialog, IDC_PREVIEWER_ACCOUNTS);
  RECT dropped{};
  SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  const LONG comboHeight = dropped.bottom > dropped.top ? dropped.bottom - dropped.top : CurrentSize(combo).cy;
  move(IDC_PREVIEWER_ACCOUNTS, 5, 5, middle - 5, comboHeight);
  move(IDC_PREVIEWER_MESSAGES, 5, 30, middle - 5, height - 50);
  keep(IDC_PREVIEWER_DELETE, middle + 5, 5);
  keep(IDC_PREVIEWER_GET, middle + 5, 35);
  keep(IDC_PREVIEWER_TEXT_LABEL, middle + 5, 60);
  move(IDC_PREVIEWER_TEXT, middle + 5, 80, width - middle - 15, height - 100);
}

void KeepEscapeFromThePreview(HWND dialog) {
  HWND edit = GetDlgItem(dialog, IDC_PREVIEWER_TEXT);
  if (!edit) return;
  SetPropA(edit, kPreviewProcedureProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrA(edit, GWLP_WNDPROC)));
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PreviewTextProc));
}

void RestorePreviewProcedure(HWND dialog) {
  HWND edit = GetDlgItem(dialog, IDC_PREVIEWER_TEXT);
  if (HANDLE original = edit ? RemovePropA(edit, kPreviewProcedureProperty) : nullptr)
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}
