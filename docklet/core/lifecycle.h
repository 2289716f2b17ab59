// Creation and destruction of a docklet instance.
#pragma once
#include <windows.h>

struct DockletInstance;

DockletInstance* CreateInstance(HWND window, HINSTANCE module, const char* settingsFile, const char* settingsSection);
// Ends the instance without waiting for a running check. When called from inside one of the
// instance's own nested message loops, the record is freed once that loop's handler returns.
void DestroyInstance(DockletInstance* instance);
// Frees the record itself (after DestroyInstance has released everything it holds).
void FreeInstance(DockletInstance* instance);

constexpr char kDockletName[] = "Postwren Docklet";
constexpr int kDockletVersion = 200;
