// Calls into the dock. Each host function is looked up by name in the dock's main module at every use,
// so a dock that lacks one simply skips the call (functions with a result then yield 0 or null).
#pragma once
#include <windows.h>

#include "msvc_image.h"

namespace host {

void SetLabel(HWND docklet, const char* text);
// Hands a canvas to the dock, which owns it from then on. Without the host function the canvas is
// deleted here, so it never leaks.
void SetImage(HWND docklet, msvc_image::ImageObject canvas);
// A new image object owned by the caller, or null when the dock can't load the file.
msvc_image::ImageObject LoadGdiPlusImage(const char* path);
// True when the user chose an image; `path` (260 characters) then holds its path.
bool BrowseForImage(HWND owner, char* path);
void LockMouseEffect(HWND docklet, bool locked);
void DoAttentionAnimation(HWND docklet);
// Fills `folder` (260 characters) with the docklet's folder as the dock's image loader accepts it;
// false (and an empty text) when the dock doesn't offer the function.
bool GetRelativeFolder(HWND docklet, char* folder);

}  // namespace host
