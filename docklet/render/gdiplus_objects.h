// One owner per GDI+ object: each holder deletes its object with the matching GDI+ function, so that
// no path through the drawing code (a missing font, image or strip) leaves one behind.
#pragma once
#include "gdiplus_flat.h"

namespace render {

template <typename T, gdip::GpStatus(WINGDIPAPI* DeleteFn)(T*)>
class GdiPlusObject {
 public:
  GdiPlusObject() = default;
  ~GdiPlusObject() { Reset(); }
  GdiPlusObject(const GdiPlusObject&) = delete;
  GdiPlusObject& operator=(const GdiPlusObject&) = delete;
  GdiPlusObject(GdiPlusObject&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  GdiPlusObject& operator=(GdiPlusObject&& other) noexcept {
    if (this != &other) {
      Reset();
      object_ = other.object_;
      other.object_ = nullptr;
    }
    return *this;
  }

  T* Get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For the creating call's out-parameter; any object held before is deleted first.
  T** Out() {
    Reset();
    return &object_;
  }
  void Reset() {
    if (object_) DeleteFn(object_);
    object_ = nullptr;
  }

 private:
  T* object_ = nullptr;
};

// Brushes are created as their concrete kind but deleted through the base kind.
inline gdip::GpStatus WINGDIPAPI DeleteSolidFill(gdip::GpSolidFill* brush) { return gdip::GdipDeleteBrush(brush); }

using GraphicsObject = GdiPlusObject<gdip::GpGraphics, &gdip::GdipDeleteGraphics>;
using SolidFillObject = GdiPlusObject<gdip::GpSolidFill, &DeleteSolidFill>;
using PenObject = GdiPlusObject<gdip::GpPen, &gdip::GdipDeletePen>;
using FontFamilyObject = GdiPlusObject<gdip::GpFontFamily, &gdip::GdipDeleteFontFamily>;
using FontObject = GdiPlusObject<gdip::GpFont, &gdip::GdipDeleteFont>;
using PathObject = GdiPlusObject<gdip::GpPath, &gdip::GdipDeletePath>;
using StringFormatObject = GdiPlusObject<gdip::GpStringFormat, &gdip::GdipDeleteStringFormat>;

}  // namespace render
