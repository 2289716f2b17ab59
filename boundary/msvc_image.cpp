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

// Slot 0 only: the dock never calls any other virtual function of an image it was handed.
const void* const kVtable[] = {reinterpret_cast<const void*>(&DisposeAndFree)};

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
  void* memory = gdip::GdipAlloc(sizeof(Layout));
  if (!memory) {
    gdip::GdipDisposeImage(native);
    return nullptr;
  }
  auto* object = static_cast<Layout*>(memory);
  object->vtable = kVtable;
  object->native = native;
  object->lastStatus = gdip::Ok;
  object->loadStatus = gdip::Ok;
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
