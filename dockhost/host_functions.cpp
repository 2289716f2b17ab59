// The host functions, exported from the dock's executable under their undecorated names, as a docklet
// looks them up (GetProcAddress on the main module). Every call is recorded.
#include <windows.h>
#include <commdlg.h>

#include <string>

#include "dock_image.h"
#include "host_api.h"
#include "image_pixels.h"
#include "stand_in_dock.h"

using dockhost::HostCall;
using dockhost::HostEvent;
using dockhost::StandInDock;

namespace {

// "C:\x.png" counts by its second character, a share by two leading slashes of the same kind. A
// single leading separator, as in "\images\x.png", does not make a path absolute.
bool IsAbsolute(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') || path.rfind("\\\\", 0) == 0 || path.rfind("//", 0) == 0;
}

// Paths are relative to the dock's own folder unless they name a drive or a share.
std::string Resolve(const std::string& path) {
  if (IsAbsolute(path)) return path;
  // Leading separators are dropped because the folder brings its own: with "C:\Dock\", the path
  // "\images\x.png" becomes "C:\Dock\images\x.png". A path of separators alone gives the folder
  // itself.
  size_t start = path.find_first_not_of("\\/");
  return StandInDock::Current()->OwnFolder() + (start == std::string::npos ? std::string() : path.substr(start));
}

// Drops the call when no dock exists. The event's destructor and clone pointers stay null here;
// DockletSetImage, which fills them, builds its event itself.
void Record(HostCall call, HWND window, std::string text = {}, int value = 0, int imageIndex = -1) {
  if (StandInDock* dock = StandInDock::Current())
    dock->Recorder().Record({call, window, std::move(text), value, imageIndex});
}

}  // namespace

extern "C" {

__declspec(dllexport) void __stdcall DockletSetLabel(HWND window, char* text) {
  // A null text is recorded and shown as an empty label.
  std::string label = text ? text : "";
  Record(HostCall::kSetLabel, window, label);
  if (StandInDock* dock = StandInDock::Current())
    if (auto* slot = dock->SlotOf(window)) slot->SetLabel(label);
}

__declspec(dllexport) void __stdcall DockletSetImage(HWND window, void* image, BOOL hostOwnsImage) {
  StandInDock* dock = StandInDock::Current();
  int index = -1;
  // The pixels are copied before ownership moves, since the image may be changed or deleted after
  // this call.
  if (dock && image) index = dock->Recorder().RecordImage(dockhost::ReadPixels(dockhost::NativeImageOf(image)));
  // A null image leaves the index at -1 and both function pointers null, and it still reaches the
  // slot, where it clears the icon.
  HostEvent event{HostCall::kSetImage, window, {}, hostOwnsImage, index};
  if (image) {
    event.imageDestructor = dockhost::VirtualFunction(image, 0);
    event.imageClone = dockhost::VirtualFunction(image, 1);
  }
  if (dock) dock->Recorder().Record(event);
  // With no slot for the window, nothing else would free an image the host was given, so it is
  // deleted here; an image the docklet keeps is left alone.
  dockhost::DockletSlot* slot = dock ? dock->SlotOf(window) : nullptr;
  if (slot)
    slot->SetIcon(image, hostOwnsImage != FALSE);
  else if (hostOwnsImage)
    dockhost::DeleteImage(image);
}

__declspec(dllexport) void* __stdcall DockletLoadGDIPlusImage(char* path) {
  std::string requested = path ? path : "";
  StandInDock* dock = StandInDock::Current();
  void* image = nullptr;
  if (dock && dock->imageLoader)
    image = dock->imageLoader(requested);
  else if (!requested.empty())
    image = dockhost::LoadImageFile(dockhost::Widen(Resolve(requested)));
  // Recorded after loading because the value carries the result. The text is the path as asked
  // for, not the resolved one.
  Record(HostCall::kLoadImage, nullptr, requested, image ? 1 : 0);
  return image;
}

__declspec(dllexport) BOOL __stdcall DockletBrowseForImage(HWND owner, char* path, BOOL) {
  char chosen[host_api::kPathBufferSize] = {};
  // The dialog opens with the caller's path as its starting choice, cut to the buffer and
  // terminated by lstrcpynA.
  if (path) lstrcpynA(chosen, path, sizeof chosen);
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = "Images (*.png;*.bmp;*.jpg;*.gif;*.ico)\0*.png;*.bmp;*.jpg;*.jpeg;*.gif;*.ico\0All files\0*.*\0";
  dialog.lpstrFile = chosen;
  dialog.nMaxFile = sizeof chosen;
  dialog.lpstrTitle = "Choose an image";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  BOOL picked = GetOpenFileNameA(&dialog);
  // The caller's buffer must hold kPathBufferSize characters. A cancelled dialog leaves it
  // unchanged.
  if (picked && path) lstrcpynA(path, chosen, host_api::kPathBufferSize);
  Record(HostCall::kBrowseForImage, owner, picked ? chosen : "", picked ? 1 : 0);
  return picked ? 1 : 0;
}

__declspec(dllexport) void __stdcall DockletLockMouseEffect(HWND window, BOOL locked) {
  Record(HostCall::kLockMouseEffect, window, {}, locked ? 1 : 0);
  if (StandInDock* dock = StandInDock::Current())
    if (auto* slot = dock->SlotOf(window)) slot->SetMouseEffectLocked(locked != FALSE);
}

__declspec(dllexport) void __stdcall DockletDoAttentionAnimation(HWND window) {
  Record(HostCall::kAttention, window);
  if (StandInDock* dock = StandInDock::Current())
    if (auto* slot = dock->SlotOf(window)) slot->StartAttentionAnimation();
}

__declspec(dllexport) void __stdcall DockletGetRelativeFolder(HWND window, char* folder) {
  if (!folder) return;
  std::string result;
  if (StandInDock* dock = StandInDock::Current()) {
    if (auto* slot = dock->SlotOf(window)) {
      // The docklet's folder relative to the dock's when it lies below it, else absolute; either way
      // without the trailing separator, so that "\images\x.png" can be appended.
      result = slot->Module().folder;
      const std::string& own = dock->OwnFolder();
      // The comparison ignores case and covers just the first own.size() characters. With
      // "C:\Dock\" as the own folder, "c:\dock\Docklets\Clock\" ends up as "Docklets\Clock".
      if (result.size() >= own.size() &&
          CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, result.c_str(), static_cast<int>(own.size()), own.c_str(),
                         static_cast<int>(own.size())) == CSTR_EQUAL)
        result = result.substr(own.size());
      while (!result.empty() && (result.back() == '\\' || result.back() == '/')) result.pop_back();
    }
  }
  // A window without a slot gets an empty string. The buffer must have room for kPathBufferSize
  // characters.
  lstrcpynA(folder, result.c_str(), host_api::kPathBufferSize);
  Record(HostCall::kGetRelativeFolder, window, result);
}

}  // extern "C"
