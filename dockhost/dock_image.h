// The dock's own image objects, as the stand-in dock makes, reads, clones and deletes them.
//
// Written from the layout of the dock's C++ `Image` class (MSVC, 32-bit), not from the docklet's
// boundary module, so that tests of the boundary have two independent implementations meeting:
//   offset 0   vtable: slot 0 scalar deleting destructor (__thiscall, flags: bit 0 frees the object
//              through GdipFree), slot 1 `Image* Clone()` (__thiscall)
//   offset 4   the native GpImage*
//   offset 8   the last status of a call on the object, offset 12 the status of its construction
// The dock allocates its objects with GdipAlloc and calls only these two slots on objects a docklet
// hands it; it reads the native image at offset 4.
#pragma once
#include <string>

#include "gdiplus_flat.h"
#include "unique_resource.h"

namespace dockhost {

// An object of the layout above, made by the dock or by a docklet.
using DockImage = void*;

// A new object around `native` (taking it); null, with `native` disposed, when no memory is left.
DockImage WrapNativeImage(gdip::GpImage* native);
// The dock's `new Image(path)`: null when GDI+ cannot load the file.
DockImage LoadImageFile(const std::wstring& path);

// What the dock reads and calls on any image object, whoever made it.
gdip::GpImage* NativeImageOf(DockImage image);
DockImage CloneImage(DockImage image);  // slot 1
void DeleteImage(DockImage image);      // slot 0 with flags 1, as `delete image`; null is ignored
// Slot `index` of the object's vtable, to tell whose code an object carries.
const void* VirtualFunction(DockImage image, int index);

struct DeleteImageFn {
  void operator()(DockImage image) const noexcept { DeleteImage(image); }
};
using OwnedImage = UniqueResource<DockImage, DeleteImageFn>;

}  // namespace dockhost
