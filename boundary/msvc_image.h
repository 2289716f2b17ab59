// Image objects as they cross the dock boundary.
//
// The dock is built with Microsoft's compiler and passes GDI+ images as its C++ wrapper objects
// (`Image` / `Bitmap`), allocated with GdipAlloc. On 32-bit their layout is:
//   offset 0  vtable pointer; slot 0 is the scalar deleting destructor (__thiscall, unsigned flags,
//             bit 0 = free the memory through GdipFree)
//   offset 4  the native GpImage*
//   offset 8  last status, offset 12 load status (both 32-bit)
//   slot 1 is `Image* Clone()` (__thiscall): a new object of the same class around a copy of the image
// This module reads such objects, deletes them through slot 0, and makes new ones of the same layout
// whose slot 0 disposes the native image and frees the object, and whose slot 1 clones it, exactly as
// the dock expects.
#pragma once
#include "gdiplus_flat.h"

namespace msvc_image {

// An opaque pointer to an object of the layout above.
using ImageObject = void*;

// The native image wrapped by an object, or null for a null object.
gdip::GpImage* NativeImage(ImageObject object);

// Deletes an object through its own virtual destructor (slot 0, flags 1). Null is ignored.
void Delete(ImageObject object);

// Wraps a native image (taking ownership) in a new object allocated with GdipAlloc. On allocation
// failure the native image is disposed and null returned.
ImageObject Wrap(gdip::GpImage* native);

// A new fully transparent 32bpp ARGB bitmap object, or null when it can't be made.
ImageObject NewBitmap(int width, int height);

// Loads an image file into a new object, or null when GDI+ can't load it.
ImageObject LoadFile(const wchar_t* path);

// Owns one image object and deletes it through its destructor slot.
class Owned {
 public:
  Owned() = default;
  explicit Owned(ImageObject object) : object_(object) {}
  ~Owned() { Delete(object_); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : object_(other.Release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }

  ImageObject Get() const { return object_; }
  gdip::GpImage* Native() const { return NativeImage(object_); }
  explicit operator bool() const { return object_ != nullptr; }
  ImageObject Release() {
    ImageObject object = object_;
    object_ = nullptr;
    return object;
  }
  void Reset(ImageObject object = nullptr) {
    if (object == object_) return;
    Delete(object_);
    object_ = object;
  }

 private:
  ImageObject object_ = nullptr;
};

}  // namespace msvc_image
