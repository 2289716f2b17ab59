// The docklet's entry points, as the dock calls them (undecorated __stdcall names, postwren.def).
// Nothing may throw across this boundary.
#include <windows.h>

#include <cstring>

#include "context_menu.h"
#include "dispatch.h"
#include "dpapi_protector.h"
#include "instance.h"
#include "lifecycle.h"
#include "profile_store.h"
#include "settings_file.h"

namespace {

template <typename Body>
auto Guarded(Body body, decltype(body()) onFailure) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

DockletInstance* AsInstance(void* data) { return static_cast<DockletInstance*>(data); }

}  // namespace

extern "C" {

void* __stdcall OnCreate(HWND window, HINSTANCE module, char* settingsFile, char* settingsSection) {
  return Guarded([&]() -> void* { return CreateInstance(window, module, settingsFile, settingsSection); }, nullptr);
}

void __stdcall OnDestroy(void* data, HWND) {
  Guarded(
      [&] {
        DestroyInstance(AsInstance(data));
        return 0;
      },
      0);
}

void __stdcall OnGetInformation(char* name, char* author, int* version, char* notes) {
  if (name) std::strcpy(name, kDockletName);
  if (author) std::strcpy(author, "The Postwren team");
  if (version) *version = kDockletVersion;
  if (notes) std::strcpy(notes, "Watches POP3 mailboxes and shows how many e-mails wait.");
}

void __stdcall OnSave(void* data, char* settingsFile, char* settingsSection, BOOL) {
  DockletInstance* instance = AsInstance(data);
  if (!instance || !settingsFile || !settingsSection) return;
  Guarded(
      [&] {
        ProfileStore store(settingsFile, settingsSection);
        DpapiProtector protector;
        WriteSettings(store, protector, instance->settings, instance->labels, instance->accounts);
        return 0;
      },
      0);
}

LRESULT __stdcall OnProcessMessage(void* data, HWND, UINT message, WPARAM wParam, LPARAM) {
  if (DockletInstance* instance = AsInstance(data))
    Guarded(
        [&] {
          DispatchWindowMessage(*instance, message, wParam);
          return 0;
        },
        0);
  return 0;
}

BOOL __stdcall OnLeftButtonClick(void* data, POINT*, SIZE*) {
  if (DockletInstance* instance = AsInstance(data))
    Guarded(
        [&] {
          HandleLeftClick(*instance);
          return 0;
        },
        0);
  return TRUE;
}

BOOL __stdcall OnRightButtonClick(void* data, POINT*, SIZE*) {
  if (DockletInstance* instance = AsInstance(data))
    Guarded(
        [&] {
          ShowContextMenu(*instance);
          return 0;
        },
        0);
  return TRUE;
}

}  // extern "C"
