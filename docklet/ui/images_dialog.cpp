#include "images_dialog.h"

#include <commdlg.h>

#include <utility>

#include "resource_ids.h"
#include "dialog_instance.h"
#include "dialog_number.h"
#include "gdiplus_objects.h"
#include "host.h"
#include "instance.h"
#include "win_resources.h"

namespace {

constexpr const char* kVAlignItems[] = {"Center", "Top", "Bottom"};
constexpr const char* kHAlignItems[] = {"Center", "Left", "Right"};
constexpr int kPreviewOffset = 2;
constexpr int kPreviewSide = 65;

template <size_t N>
void FillList(HWND dialog, int listId, const char* const (&items)[N], int32_t selected) {
  for (const char* item : items) SendDlgItemMessageA(dialog, listId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // A code outside the list leaves it without a selection.
  SendDlgItemMessageA(dialog, listId, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void FillControls(HWND dialog, DockletInstance& instance) {
  const DockletSettings& settings = instance.settings;
  SetDlgItemInt(dialog, IDC_IMAGES_SIZE, static_cast<UINT>(settings.textSize), FALSE);
  CheckDlgButton(dialog, IDC_IMAGES_SHADOW, static_cast<UINT>(settings.shadow));
  SetDlgItemInt(dialog, IDC_IMAGES_ALPHA, static_cast<UINT>(settings.alpha), FALSE);
  FillList(dialog, IDC_IMAGES_VALIGN, kVAlignItems, settings.vAlign);
  FillList(dialog, IDC_IMAGES_HALIGN, kHAlignItems, settings.hAlign);
  CheckDlgButton(dialog, IDC_IMAGES_USE_COORDS, settings.useCoords ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemInt(dialog, IDC_IMAGES_X, static_cast<UINT>(settings.xCoord), FALSE);
  SetDlgItemInt(dialog, IDC_IMAGES_Y, static_cast<UINT>(settings.yCoord), FALSE);
}

int32_t FieldNumber(HWND dialog, int fieldId, int bufferSize) {
  char text[kPathSize] = {};
  GetDlgItemTextA(dialog, fieldId, text, bufferSize);
  return ParseWrappingDecimal(text);
}

void StoreControls(HWND dialog, DockletSettings& settings) {
  settings.textSize = FieldNumber(dialog, IDC_IMAGES_SIZE, 100);
  settings.alpha = FieldNumber(dialog, IDC_IMAGES_ALPHA, 100);
  settings.vAlign = static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_IMAGES_VALIGN, CB_GETCURSEL, 0, 0));
  settings.hAlign = static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_IMAGES_HALIGN, CB_GETCURSEL, 0, 0));
  settings.shadow = IsDlgButtonChecked(dialog, IDC_IMAGES_SHADOW) == BST_CHECKED ? 1 : 0;
  settings.useCoords = IsDlgButtonChecked(dialog, IDC_IMAGES_USE_COORDS) == BST_CHECKED;
  settings.xCoord = FieldNumber(dialog, IDC_IMAGES_X, kPathSize);
  settings.yCoord = FieldNumber(dialog, IDC_IMAGES_Y, kPathSize);
}

// The bare picture scaled into the frame on white; white alone when the file can't be loaded. Each
// picture is loaded for this paint only and deleted through its own destructor.
void PaintPreview(HWND frame, const char* path) {
  msvc_image::Owned picture(host::LoadGdiPlusImage(path));
  render::GraphicsObject graphics;
  gdip::GdipCreateFromHWND(frame, graphics.Out());
  if (!graphics) return;
  gdip::GdipGraphicsClear(graphics.Get(), 0xFFFFFFFF);
  if (picture)
    gdip::GdipDrawImageRectI(graphics.Get(), picture.Native(), kPreviewOffset, kPreviewOffset, kPreviewSide,
                             kPreviewSide);
}

// The dialog's own painting erases its children's areas, and each frame paints itself after it: both
// are done first, so that the previews drawn then stay on screen.
void PaintPreviews(HWND dialog, const DockletSettings& settings) {
  PAINTSTRUCT paint;
  if (BeginPaint(dialog, &paint)) EndPaint(dialog, &paint);
  for (auto [frameId, path] : {std::pair<int, const char*>{IDC_IMAGES_NO_MAIL_PREVIEW, settings.imageNoMail},
                               std::pair<int, const char*>{IDC_IMAGES_NEW_MAIL_PREVIEW, settings.imageNewMail}}) {
    HWND frame = GetDlgItem(dialog, frameId);
    UpdateWindow(frame);
    PaintPreview(frame, path);
  }
}

// The dock's browser is owned by the docklet's window and writes the chosen path into `path`.
void SetStaticImage(HWND dialog, DockletInstance& instance, char* path) {
  const bool picked = host::BrowseForImage(instance.hwndDocklet, path);
  if (!picked || !dialog_instance::StillAttached(dialog, instance)) return;
  SendMessageA(dialog, WM_PAINT, 0, 0);
  ComposeStaticIcon(instance);
}

int CALLBACK NoteFontFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// True when `face` names an installed font family.
bool IsFontFamily(const char* face) {
  if (!*face) return false;
  LOGFONTA wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  CopyText(wanted.lfFaceName, face);
  bool found = false;
  win::UniqueScreenDc screen(GetDC(nullptr));
  EnumFontFamiliesExA(screen.get(), &wanted, NoteFontFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// Returns false when the user cancelled the chooser.
bool ChooseOverlayFont(HWND dialog, DockletInstance& instance) {
  DockletSettings& settings = instance.settings;
  LOGFONTA font{};
  // The face name holds 31 characters: a longer stored name is cut to fit, and one that names no font
  // (cut or not) is handed over empty, so the chooser never starts on a face it doesn't list.
  CopyText(font.lfFaceName, settings.fontName);
  if (!IsFontFamily(font.lfFaceName)) font.lfFaceName[0] = '\0';
  CHOOSEFONTA chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = dialog;
  chooser.lpLogFont = &font;
  chooser.Flags = CF_SCREENFONTS | CF_NOSTYLESEL | CF_NOSIZESEL | CF_INITTOLOGFONTSTRUCT;
  if (!ChooseFontA(&chooser)) return false;
  if (!dialog_instance::StillAttached(dialog, instance)) return true;
  CopyText(settings.fontName, font.lfFaceName);
  return true;
}

void ChooseOverlayColor(HWND dialog, DockletInstance& instance) {
  DockletSettings& settings = instance.settings;
  COLORREF customColors[16] = {};
  CHOOSECOLORA chooser{};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = dialog;
  chooser.rgbResult = RGB(settings.red & 0xFF, settings.green & 0xFF, settings.blue & 0xFF);
  chooser.lpCustColors = customColors;
  chooser.Flags = CC_RGBINIT | CC_FULLOPEN;
  if (!ChooseColorA(&chooser) || !dialog_instance::StillAttached(dialog, instance)) return;
  settings.red = GetRValue(chooser.rgbResult);
  settings.green = GetGValue(chooser.rgbResult);
  settings.blue = GetBValue(chooser.rgbResult);
}

INT_PTR OnCommand(HWND dialog, DockletInstance& instance, WORD id, WORD) {
  switch (id) {
    case IDOK:
      StoreControls(dialog, instance.settings);
      EndDialog(dialog, 0);
      return TRUE;
    case IDC_IMAGES_SET_NO_MAIL:
      SetStaticImage(dialog, instance, instance.settings.imageNoMail);
      return FALSE;
    case IDC_IMAGES_SET_NEW_MAIL:
      SetStaticImage(dialog, instance, instance.settings.imageNewMail);
      return FALSE;
    case IDC_IMAGES_FONT:
      return ChooseOverlayFont(dialog, instance) ? FALSE : TRUE;
    case IDC_IMAGES_COLOR:
      ChooseOverlayColor(dialog, instance);
      return FALSE;
    default:
      return FALSE;  // Escape (IDCANCEL) included: the dialog stays open
  }
}

}  // namespace

INT_PTR CALLBACK ImagesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    DockletInstance* instance = dialog_instance::Of(dialog);
    if (!instance) return FALSE;
    PaintPreviews(dialog, instance->settings);
    return TRUE;
  }
  static constexpr dialog_instance::Handlers kHandlers{FillControls, OnCommand};
  return dialog_instance::HandleMessage(dialog, message, wParam, lParam, kHandlers);
}
