/*
 * Runs docklet modules in layered windows, one DockletSlot per docklet. StandInDock loads a module
 * and finds its exports, then AddDocklet makes the slot and calls OnCreate; from there window
 * messages pass through DockletWindowProc to HandleMessage and on to the module. Calls back from
 * the module find the dock through a global pointer and the slot through its window, and end in a
 * redraw or a bounce. Docklets must be destroyed before their module is unloaded, and GDI+ has to
 * outlive the icons.
 */
#include "stand_in_dock.h"

#include <algorithm>

#include "image_pixels.h"

namespace dockhost {
namespace {

constexpr int kIconSize = 128;
constexpr int kLabelHeight = 22;
constexpr int kSlotWidth = 200;                 // wide enough for a label of a few words
constexpr UINT_PTR kAttentionTimerId = 0x7D01;  // the dock's own timer on the docklet window
constexpr char kWindowClass[] = "StandInDockDocklet";

StandInDock* gCurrentDock = nullptr;  // the host functions are plain exports: they need to find the dock

// Keeps the trailing separator, so a relative path can be appended directly:
// "C:\Dock\dockhost.exe" gives "C:\Dock\".
std::string ExeFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  size_t cut = folder.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
}

LRESULT CALLBACK DockletWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE arrives while CreateWindowExA is still running, so the slot gets its handle here;
  // HandleMessage passes window_ on to DefWindowProcA and needs it at once.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<DockletSlot*>(create->lpCreateParams)->AttachWindow(window);
  }
  auto* slot = reinterpret_cast<DockletSlot*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (slot) return slot->HandleMessage(message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterWindowClass() {
  WNDCLASSA windowClass{};
  // A class name can be registered once per module, so a later dock in the process reuses the one
  // it finds.
  if (GetClassInfoA(GetModuleHandleA(nullptr), kWindowClass, &windowClass)) return;
  windowClass.lpfnWndProc = DockletWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursor(nullptr, IDC_HAND);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
StandInDock::StandInDock() : ownFolder_(ExeFolder()) {
  gdip::GdiplusStartupInput input{};
  input.GdiplusVersion = 1;
  gdip::GdiplusStartup(&gdiplusToken_, &input, nullptr);
  RegisterWindowClass();
  gCurrentDock = this;
}

// The order matters. Slots go first because OnDestroy runs module code, which may still call host
// functions and so needs gCurrentDock. After that the modules can be freed. GDI+ stops last, once
// the icons are released.
StandInDock::~StandInDock() {
  while (!slots_.empty()) RemoveDocklet(slots_.back().get());
  for (auto& module : modules_)
    if (module->module) FreeLibrary(module->module);
  modules_.clear();
  gCurrentDock = nullptr;
  gdip::GdiplusShutdown(gdiplusToken_);
}

StandInDock* StandInDock::Current() { return gCurrentDock; }

const DockletModule* StandInDock::LoadModule(const std::string& modulePath) {
  // Paths are compared as written, so another spelling of the same file gets its own entry, with
  // its own LoadLibrary count for FreeLibrary to balance.
  for (auto& module : modules_)
    if (module->path == modulePath) return module.get();
  HMODULE handle = LoadLibraryA(modulePath.c_str());
  if (!handle) return nullptr;
  auto module = std::make_unique<DockletModule>();
  module->module = handle;
  module->path = modulePath;
  char fullPath[MAX_PATH] = {};
  GetModuleFileNameA(handle, fullPath, MAX_PATH);
  module->folder = fullPath;
  // Cuts after the last separator and keeps it. Without one, npos + 1 is 0 and the folder becomes
  // empty.
  module->folder.erase(module->folder.find_last_of("\\/") + 1);
  // A missing export becomes a null pointer, which the slot methods test before calling.
  auto find = [handle](const char* name) { return reinterpret_cast<void*>(GetProcAddress(handle, name)); };
  module->onCreate = reinterpret_cast<host_api::OnCreateFn>(find("OnCreate"));
  module->onDestroy = reinterpret_cast<host_api::OnDestroyFn>(find("OnDestroy"));
  module->onGetInformation = reinterpret_cast<host_api::OnGetInformationFn>(find("OnGetInformation"));
  module->onSave = reinterpret_cast<host_api::OnSaveFn>(find("OnSave"));
  module->onProcessMessage = reinterpret_cast<host_api::OnProcessMessageFn>(find("OnProcessMessage"));
  module->onLeftButtonClick = reinterpret_cast<host_api::OnButtonClickFn>(find("OnLeftButtonClick"));
  module->onRightButtonClick = reinterpret_cast<host_api::OnButtonClickFn>(find("OnRightButtonClick"));
  modules_.push_back(std::move(module));
  // The entry is held by unique_ptr, so this pointer stays valid when modules_ grows, until
  // UnloadModule or the destructor.
  return modules_.back().get();
}

// Docklets of the module must be removed first, because their slots call functions inside it. An
// unknown pointer is ignored.
void StandInDock::UnloadModule(const DockletModule* module) {
  auto it =
      std::find_if(modules_.begin(), modules_.end(), [module](const auto& owned) { return owned.get() == module; });
  if (it == modules_.end()) return;
  FreeLibrary((*it)->module);
  modules_.erase(it);
}

DockletSlot* StandInDock::AddDocklet(const DockletModule& module, const char* settingsFile, const char* section, int x,
                                     int y) {
  // The slot joins slots_ before Create, so that host calls made inside OnCreate already find it
  // through SlotOf.
  slots_.push_back(std::make_unique<DockletSlot>(module, x, y));
  DockletSlot* slot = slots_.back().get();
  slot->Create(settingsFile, section);
  return slot;
}

void StandInDock::RemoveDocklet(DockletSlot* slot) {
  // Destroy runs while the slot is still listed, so host calls from OnDestroy find it; erasing
  // then frees the slot and its window.
  auto it = std::find_if(slots_.begin(), slots_.end(), [slot](const auto& owned) { return owned.get() == slot; });
  if (it == slots_.end()) return;
  (*it)->Destroy();
  slots_.erase(it);
}

DockletSlot* StandInDock::SlotOf(HWND window) const {
  for (const auto& slot : slots_)
    if (slot->Window() == window) return slot.get();
  return nullptr;
}

void StandInDock::PumpFor(DWORD milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

// Returns true as soon as `done` holds, testing it before each wait and after each dispatched
// message. On a timeout or WM_QUIT it returns what `done` says at that moment, so PumpFor can end
// early when the dock is closed.
bool StandInDock::PumpUntil(const std::function<bool()>& done, DWORD timeoutMilliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= timeoutMilliseconds) return done();
    // Waits at most 10 ms, so a condition changed by another thread is noticed even when no
    // message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(10, timeoutMilliseconds - elapsed), QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));  // leave it for the caller's loop
        return done();
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
      if (done()) return true;
    }
  }
}

// ---------------------------------------------------------------------------------------------------
DockletSlot::DockletSlot(const DockletModule& module, int x, int y) : module_(module), baseY_(y) {
  // Passing `this` lets DockletWindowProc tie the window to the slot. UpdateLayeredWindow in
  // Repaint needs WS_EX_LAYERED, and the first Repaint comes before the window is shown.
  window_ = CreateWindowExA(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kWindowClass, "Docklet", WS_POPUP, x, y,
                            kSlotWidth, kIconSize + kLabelHeight, nullptr, nullptr, GetModuleHandleA(nullptr), this);
  Repaint();
  ShowWindow(window_, SW_SHOWNOACTIVATE);
}

DockletSlot::~DockletSlot() {
  Destroy();
  if (window_) {
    // The link is cut first, so messages sent by DestroyWindow do not reach a slot that is being
    // destroyed.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void DockletSlot::Create(const char* settingsFile, const char* section) {
  if (created_ || !module_.onCreate) return;
  // Set before the call, so a nested Create does nothing. HandleMessage also waits for instance_,
  // which is set when OnCreate returns.
  created_ = true;
  instance_ = module_.onCreate(window_, module_.module, const_cast<char*>(settingsFile), const_cast<char*>(section));
}

void DockletSlot::Save(const char* settingsFile, const char* section) {
  if (created_ && module_.onSave)
    module_.onSave(instance_, const_cast<char*>(settingsFile), const_cast<char*>(section), FALSE);
}

void DockletSlot::Destroy() {
  if (!created_) return;
  // Cleared before OnDestroy, so messages arriving meanwhile are not forwarded and a second
  // Destroy, as from the destructor, does nothing.
  created_ = false;
  KillTimer(window_, kAttentionTimerId);
  if (module_.onDestroy) module_.onDestroy(instance_, window_);
  instance_ = nullptr;
}

BOOL DockletSlot::LeftClick() {
  if (!created_ || !module_.onLeftButtonClick) return FALSE;
  // The click is reported at the middle, (64, 64) of 128 x 128, wherever the mouse was.
  POINT cursor{kIconSize / 2, kIconSize / 2};
  SIZE size{kIconSize, kIconSize};
  return module_.onLeftButtonClick(instance_, &cursor, &size);
}

// A FALSE result, also given when the module exports no handler, makes HandleMessage show the
// dock's own menu.
BOOL DockletSlot::RightClick() {
  if (!created_ || !module_.onRightButtonClick) return FALSE;
  POINT cursor{kIconSize / 2, kIconSize / 2};
  SIZE size{kIconSize, kIconSize};
  return module_.onRightButtonClick(instance_, &cursor, &size);
}

void DockletSlot::SetLabel(const std::string& label) {
  label_ = label;
  Repaint();
}

// icon_ owns what it holds, so an image passed without ownership is cloned and the docklet may
// delete its own. A null image clears the icon.
void DockletSlot::SetIcon(DockImage image, bool takeOwnership) {
  // Not ours to keep: the dock keeps the image's own copy of itself (its virtual Clone).
  icon_.reset(takeOwnership ? image : CloneImage(image));
  Repaint();
}

void DockletSlot::StartAttentionAnimation() {
  // A call during a bounce starts it over, since setting the same timer id replaces the running
  // timer.
  attentionStep_ = 0;
  SetTimer(window_, kAttentionTimerId, 30, nullptr);
}

LRESULT DockletSlot::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // Every message of the docklet's window goes to the docklet first, as in the real dock.
  if (created_ && instance_ && module_.onProcessMessage)
    module_.onProcessMessage(instance_, window_, message, wParam, lParam);
  switch (message) {
    case WM_LBUTTONUP:
      LeftClick();
      return 0;
    case WM_RBUTTONUP:
      if (!RightClick()) {
        // The docklet offers no menu of its own: the dock's.
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 1, "Close the dock");
        POINT cursor;
        GetCursorPos(&cursor);
        if (TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, cursor.x, cursor.y, 0, window_, nullptr) == 1)
          PostQuitMessage(0);
        DestroyMenu(menu);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kAttentionTimerId) {
        // A small bounce: up and down twice.
        static const int kOffsets[] = {-6, -12, -16, -12, -6, 0, -4, -8, -4, 0};
        // Ten offsets at 30 ms make about 300 ms; the eleventh tick stops the timer.
        if (attentionStep_ >= static_cast<int>(sizeof kOffsets / sizeof kOffsets[0])) {
          KillTimer(window_, kAttentionTimerId);
          return 0;
        }
        RECT rect;
        GetWindowRect(window_, &rect);
        // Offsets count from baseY_, not from the current position, so the steps do not add up and
        // the final 0 puts the window back.
        SetWindowPos(window_, nullptr, rect.left, baseY_ + kOffsets[attentionStep_++], 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    case WM_CLOSE:
      // Closing just ends the message loop. The window has to survive it, so that docklets can
      // still be saved and destroyed in order.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window_, message, wParam, lParam);
  }
}

// Composes icon and label into the layered window with per-pixel alpha.
void DockletSlot::Repaint() {
  if (!window_) return;
  const int width = kSlotWidth, height = kIconSize + kLabelHeight;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP dib = CreateTopDownDib(screen, width, height, &bits);
  HGDIOBJ previous = SelectObject(memory, dib);

  // GDI+ draws onto a premultiplied bitmap over the DIB's own memory, the form UpdateLayeredWindow wants.
  gdip::GpBitmap* canvas = nullptr;
  gdip::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits), &canvas);
  gdip::GpGraphics* graphics = nullptr;
  gdip::GdipGetImageGraphicsContext(canvas, &graphics);
  gdip::GdipGraphicsClear(graphics, 0x00000000);
  DrawView(graphics);
  gdip::GdipDeleteGraphics(graphics);
  gdip::GdipDisposeImage(canvas);

  RECT rect;
  GetWindowRect(window_, &rect);
  POINT origin{0, 0};
  // The current position is passed back, so a repaint during a bounce does not move the window.
  POINT position{rect.left, rect.top};
  SIZE size{width, height};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(window_, screen, &position, &size, memory, &origin, 0, &blend, ULW_ALPHA);

  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(memory, previous);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

// The icon centred above the label, as the dock shows the docklet.
void DockletSlot::DrawView(gdip::GpGraphics* graphics) const {
  // The icon is scaled to 128 x 128 and starts at x = (200 - 128) / 2 = 36. Nothing is drawn
  // without an icon or when its native image is null.
  if (gdip::GpImage* icon = NativeImageOf(icon_.get()))
    gdip::GdipDrawImageRectI(graphics, icon, (kSlotWidth - kIconSize) / 2, 0, kIconSize, kIconSize);
  if (!label_.empty()) {
    gdip::GpSolidFill* back = nullptr;
    gdip::GdipCreateSolidFill(0xB0202020, &back);
    gdip::GdipFillRectangleI(graphics, back, 0, kIconSize, kSlotWidth, kLabelHeight);
    gdip::GdipDeleteBrush(back);
    gdip::GpFontFamily* family = nullptr;
    gdip::GdipCreateFontFamilyFromName(L"Arial", nullptr, &family);
    gdip::GpFont* font = nullptr;
    gdip::GdipCreateFont(family, 12.0f, gdip::FontStyleBold, gdip::UnitPixel, &font);
    gdip::GpStringFormat* format = nullptr;
    gdip::GdipCreateStringFormat(0, LANG_NEUTRAL, &format);
    gdip::GdipSetStringFormatAlign(format, gdip::StringAlignmentCenter);
    gdip::GdipSetStringFormatLineAlign(format, gdip::StringAlignmentCenter);
    gdip::GpSolidFill* text = nullptr;
    gdip::GdipCreateSolidFill(0xFFFFFFFF, &text);
    std::wstring wide = Widen(label_);
    gdip::RectF box(0.0f, static_cast<float>(kIconSize), static_cast<float>(kSlotWidth),
                    static_cast<float>(kLabelHeight));
    gdip::GdipDrawString(graphics, wide.c_str(), static_cast<INT>(wide.size()), font, &box, format, text);
    gdip::GdipDeleteBrush(text);
    gdip::GdipDeleteStringFormat(format);
    gdip::GdipDeleteFont(font);
    gdip::GdipDeleteFontFamily(family);
  }
}

// Draws off-screen through DrawView, as Repaint does, so the picture matches the window at 200 x
// 150. The null memory pointer makes GDI+ allocate its own buffer, and `background` shows through
// wherever the view is transparent.
RecordedImage DockletSlot::View(uint32_t background) const {
  gdip::GpBitmap* canvas = nullptr;
  gdip::GdipCreateBitmapFromScan0(kSlotWidth, kIconSize + kLabelHeight, 0, PixelFormat32bppARGB, nullptr, &canvas);
  gdip::GpGraphics* graphics = nullptr;
  gdip::GdipGetImageGraphicsContext(canvas, &graphics);
  gdip::GdipGraphicsClear(graphics, background);
  DrawView(graphics);
  gdip::GdipDeleteGraphics(graphics);
  RecordedImage view = ReadPixels(canvas);
  gdip::GdipDisposeImage(canvas);
  return view;
}

}  // namespace dockhost
