// The picture every icon composition draws on: a new, fully transparent 128 x 128 ARGB bitmap of the
// dock's image layout, with a graphics object on it, handed to the dock once drawn.
#pragma once
#include <windows.h>

#include <utility>

#include "gdiplus_objects.h"
#include "msvc_image.h"

namespace render {

class IconCanvas {
 public:
  // An empty canvas (false) when the bitmap or its graphics object can't be made.
  static IconCanvas Create();

  IconCanvas() = default;
  IconCanvas(IconCanvas&&) = default;
  IconCanvas& operator=(IconCanvas&& other) noexcept {
    if (this != &other) {
      graphics_ = std::move(other.graphics_);  // this canvas's graphics object goes before its bitmap
      image_ = std::move(other.image_);
    }
    return *this;
  }

  explicit operator bool() const { return image_ && graphics_; }
  gdip::GpGraphics* Graphics() const { return graphics_.Get(); }

  // Ends the drawing (the graphics object goes first, so nothing refers to the bitmap once the dock
  // owns it) and hands the canvas to the dock. The canvas is empty afterwards.
  void HandTo(HWND docklet);

 private:
  msvc_image::Owned image_;  // declared first: the graphics object on it is deleted before it
  GraphicsObject graphics_;
};

}  // namespace render
