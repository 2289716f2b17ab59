// The functions the dock offers inside its own executable, and the entry points it calls in a
// docklet module. Both sides of the boundary include this header: the docklet (which looks the host
// functions up by name) and the stand-in dock (which exports them).
#pragma once
#include <windows.h>

namespace host_api {

// Images cross the boundary as the dock's own GDI+ wrapper objects (see msvc_image.h), so they are
// passed as opaque pointers here.
using ImageObject = void*;

using SetLabelFn = void(__stdcall*)(HWND window, char* text);
using SetImageFn = void(__stdcall*)(HWND window, ImageObject image, BOOL hostOwnsImage);
using LoadGdiPlusImageFn = ImageObject(__stdcall*)(char* path);
using BrowseForImageFn = BOOL(__stdcall*)(HWND owner, char* pathBuffer, BOOL reserved);
using LockMouseEffectFn = void(__stdcall*)(HWND window, BOOL locked);
using DoAttentionAnimationFn = void(__stdcall*)(HWND window);
using GetRelativeFolderFn = void(__stdcall*)(HWND window, char* folderBuffer);

constexpr const char kSetLabel[] = "DockletSetLabel";
constexpr const char kSetImage[] = "DockletSetImage";
constexpr const char kLoadGdiPlusImage[] = "DockletLoadGDIPlusImage";
constexpr const char kBrowseForImage[] = "DockletBrowseForImage";
constexpr const char kLockMouseEffect[] = "DockletLockMouseEffect";
constexpr const char kDoAttentionAnimation[] = "DockletDoAttentionAnimation";
constexpr const char kGetRelativeFolder[] = "DockletGetRelativeFolder";

// Size of the path buffers the host functions fill.
constexpr int kPathBufferSize = 260;

// Entry points of a docklet module, as the dock calls them.
using OnCreateFn = void*(__stdcall*)(HWND window, HINSTANCE module, char* settingsFile, char* settingsSection);
using OnDestroyFn = void(__stdcall*)(void* instance, HWND window);
using OnGetInformationFn = void(__stdcall*)(char* name, char* author, int* version, char* notes);
using OnSaveFn = void(__stdcall*)(void* instance, char* settingsFile, char* settingsSection, BOOL forExport);
using OnProcessMessageFn = LRESULT(__stdcall*)(void* instance, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using OnButtonClickFn = BOOL(__stdcall*)(void* instance, POINT* cursor, SIZE* dockletSize);

// Buffers the dock passes to OnGetInformation.
constexpr int kInformationTextSize = 1024;

}  // namespace host_api
