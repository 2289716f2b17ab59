// The docklet's entry points, as the dock calls them (undecorated __stdcall names, postwren.def).
// Nothing may throw across this boundary: every body runs in the export guard.
#include <windows.h>

#include <cstring>

#include "context_menu.h"
#include "dispatch.h"
#include "dpapi_protector.h"
#include "guarded.h"
#include "instance.h"
#include "lifecycle.h"
#include "profile_store.h"
#include "settings_file.h"

namespace {

// A null pointer stays null through the cast, so callers test the result.
DockletInstance* AsInstance(void* data) { return static_cast<DockletInstance*>(data); }

}  // namespace

extern "C" {

void* __stdcall OnCreate(HWND window, HINSTANCE module, char* settingsFile, char* settingsSection) {
  // An exception yields the null fallback; the lambda names void* as its return type to match it.
  return Guarded("OnCreate", static_cast<void*>(nullptr),
                 [&]() -> void* { return CreateInstance(window, module, settingsFile, settingsSection); });
}

void __stdcall OnDestroy(void* data, HWND) {
  // DestroyInstance itself ignores null and a repeated call while destruction is pending. The
  // record can outlive this call when a modal loop is still running for it.
  Guarded("OnDestroy", [&] { DestroyInstance(AsInstance(data)); });
}

void __stdcall OnGetInformation(char* name, char* author, int* version, char* notes) {
  // Each output is optional: a null pointer is skipped and the others are still filled.
  if (name) std::strcpy(name, kDockletName);
  if (author) std::strcpy(author, "The Postwren team");
  if (version) *version = kDockletVersion;
  if (notes) std::strcpy(notes, "Watches POP3 and IMAP mailboxes and shows how many e-mails wait.");
}

void __stdcall OnSave(void* data, char* settingsFile, char* settingsSection, BOOL) {
  DockletInstance* instance = AsInstance(data);
  // Without an instance, a file and a section there is nothing to write, so the call ends before a
  // store is made.
  if (!instance || !settingsFile || !settingsSection) return;
  Guarded("OnSave", [&] {
    ProfileStore store(settingsFile, settingsSection);
    DpapiProtector protector;
    WriteSettings(store, protector, instance->settings, instance->labels, instance->accounts);
  });
}

LRESULT __stdcall OnProcessMessage(void* data, HWND, UINT message, WPARAM wParam, LPARAM) {
  // The instance may be freed during the dispatch, so nothing reads it afterwards. The result is 0
  // whatever the message.
  if (DockletInstance* instance = AsInstance(data))
    Guarded("OnProcessMessage", [&] { DispatchWindowMessage(*instance, message, wParam); });
  return 0;
}

BOOL __stdcall OnLeftButtonClick(void* data, POINT*, SIZE*) {
  if (DockletInstance* instance = AsInstance(data)) Guarded("OnLeftButtonClick", [&] { HandleLeftClick(*instance); });
  // TRUE is returned even when there is no instance or the handler threw.
  return TRUE;
}

BOOL __stdcall OnRightButtonClick(void* data, POINT*, SIZE*) {
  // The menu is a modal loop in which the instance may be destroyed, so it is not used after this.
  if (DockletInstance* instance = AsInstance(data)) Guarded("OnRightButtonClick", [&] { ShowContextMenu(*instance); });
  return TRUE;
}

}  // extern "C"
