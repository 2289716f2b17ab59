#include "msvc_image.h"

#include <cstdint>

namespace msvc_image {
namespace {

struct Layout {
  const void* const* vtable;
  gdip::GpImage* native;
  int32_t lastStatus;
  int32_t loadStatus;
};
static_assert(sizeof(void*) != 4 || sizeof(Layout) == 16, "the dock's Image object is 16 bytes on 32-bit");

using ScalarDeletingDestructor = void*(__thiscall*)(void* self, unsigned flags);

void* __thiscall DisposeAndFree(void* self, unsigned flags) {
  auto* object = static_cast<Layout*>(self);
  if (object->native) gdip::GdipDisposeImage(object->native);
  object->native = nullptr;
  if (flags & 1u) gdip::GdipFree(self);
  return self;
}

Layout* NewObject(gdip::GpImage* native, gdip::GpStatus status);

// Slot 1, `Image::Clone`: a new object of the same layout around a copy of the native image. As the
// dock's own Clone, the status of the copy goes to the source's last status and to the new object;
// null only when no memory is left for the object.
void* __thiscall CloneObject(void* self) {
  auto* object = static_cast<Layout*>(self);
  gdip::GpImage* copy = nullptr;
  gdip::GpStatus status = object->native ? gdip::GdipCloneImage(object->native, &copy) : gdip::InvalidParameter;
  object->lastStatus = status;
  Layout* clone = NewObject(copy, status);
  if (!clone && copy) gdip::GdipDisposeImage(copy);
  return clone;
}

// The dock's Image class has these two virtual functions, in this order.
const void* const kVtable[] = {reinterpret_cast<const void*>(&DisposeAndFree),
                               reinterpret_cast<const void*>(&CloneObject)};

Layout* NewObject(gdip::GpImage* native, gdip::GpStatus status) {
  void* memory = gdip::GdipAlloc(sizeof(Layout));
  if (!memory) return nullptr;
  auto* object = static_cast<Layout*>(memory);
  object->vtable = kVtable;
  object->native = native;
  object->lastStatus = status;
  object->loadStatus = gdip::Ok;
  return object;
}

}  // namespace

gdip::GpImage* NativeImage(ImageObject object) { return object ? static_cast<const Layout*>(object)->native : nullptr; }

void Delete(ImageObject object) {
  if (!object) return;
  auto destructor =
      reinterpret_cast<ScalarDeletingDestructor>(const_cast<void*>(static_cast<const Layout*>(object)->vtable[0]));
  destructor(object, 1u);
}

ImageObject Wrap(gdip::GpImage* native) {
  if (!native) return nullptr;
  Layout* object = NewObject(native, gdip::Ok);
  if (!object) gdip::GdipDisposeImage(native);
  return object;
}

ImageObject NewBitmap(int width, int height) {
  gdip::GpBitmap* bitmap = nullptr;
  if (gdip::GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap) != gdip::Ok)
    return nullptr;
  return Wrap(bitmap);
}

ImageObject LoadFile(const wchar_t* path) {
  gdip::GpImage* image = nullptr;
  if (gdip::GdipLoadImageFromFile(path, &image) != gdip::Ok || !image) return nullptr;
  return Wrap(image);
}

}  // namespace msvc_image
