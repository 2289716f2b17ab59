/*
 * Builds image objects by hand whose first field points to a two-entry function table, and reads
 * or calls such objects through that layout alone. WrapNativeImage and LoadImageFile create
 * objects through NewObject; CloneImage and DeleteImage go through the object's own table, so an
 * object made by another module runs that module's code. An object made here owns its native image
 * until DestroyObject disposes it.
 */
#include "dock_image.h"

#include <cstdint>

namespace dockhost {
namespace {

struct ImageObject;
using ScalarDeletingDestructor = void*(__thiscall*)(ImageObject* self, unsigned flags);
using CloneFunction = ImageObject*(__thiscall*)(ImageObject* self);

struct ImageVtable {
  ScalarDeletingDestructor scalarDeletingDestructor;
  CloneFunction clone;
};

struct ImageObject {
  const ImageVtable* vtable;
  gdip::GpImage* nativeImage;
  int32_t lastResult;
  int32_t loadStatus;
};
static_assert(sizeof(void*) != 4 || sizeof(ImageObject) == 16, "the dock's Image is 16 bytes on 32-bit");

ImageObject* NewObject(gdip::GpImage* native, gdip::GpStatus status);

void* __thiscall DestroyObject(ImageObject* self, unsigned flags) {
  gdip::GdipDisposeImage(self->nativeImage);
  self->nativeImage = nullptr;
  // Bit 0 separates destroying from freeing; GdipFree matches the GdipAlloc in NewObject.
  if (flags & 1u) gdip::GdipFree(self);
  return self;
}

// The status lands in the source's lastResult and in both status fields of the clone. When GDI+
// fails, a clone is still returned, with a null native image.
ImageObject* __thiscall CloneObject(ImageObject* self) {
  gdip::GpImage* copy = nullptr;
  self->lastResult = gdip::GdipCloneImage(self->nativeImage, &copy);
  ImageObject* clone = NewObject(copy, static_cast<gdip::GpStatus>(self->lastResult));
  if (!clone) gdip::GdipDisposeImage(copy);
  return clone;
}

const ImageVtable kImageVtable = {&DestroyObject, &CloneObject};

// On a failed allocation this returns null and leaves `native` alone; the caller still owns it and
// disposes it.
ImageObject* NewObject(gdip::GpImage* native, gdip::GpStatus status) {
  auto* object = static_cast<ImageObject*>(gdip::GdipAlloc(sizeof(ImageObject)));
  if (object) *object = {&kImageVtable, native, status, status};
  return object;
}

ImageObject* AsObject(DockImage image) { return static_cast<ImageObject*>(image); }

}  // namespace

DockImage WrapNativeImage(gdip::GpImage* native) {
  if (!native) return nullptr;
  ImageObject* object = NewObject(native, gdip::Ok);
  if (!object) gdip::GdipDisposeImage(native);
  return object;
}

DockImage LoadImageFile(const std::wstring& path) {
  gdip::GpImage* native = nullptr;
  if (gdip::GdipLoadImageFromFile(path.c_str(), &native) != gdip::Ok) return nullptr;
  return WrapNativeImage(native);
}

gdip::GpImage* NativeImageOf(DockImage image) { return image ? AsObject(image)->nativeImage : nullptr; }

DockImage CloneImage(DockImage image) { return image ? AsObject(image)->vtable->clone(AsObject(image)) : nullptr; }

void DeleteImage(DockImage image) {
  if (image) AsObject(image)->vtable->scalarDeletingDestructor(AsObject(image), 1u);
}

// Reads the table as a plain array of pointers, so `index` must be 0 or 1 for objects made here.
const void* VirtualFunction(DockImage image, int index) {
  return image ? reinterpret_cast<const void* const*>(AsObject(image)->vtable)[index] : nullptr;
}

}  // namespace dockhost
