/*
 * Creates the bitmap and its graphics object as a pair and passes the finished bitmap's ownership
 * to the dock.
 */
#include "icon_canvas.h"

#include "host.h"
#include "overlay_style.h"

namespace render {

IconCanvas IconCanvas::Create() {
  IconCanvas canvas;
  canvas.image_.Reset(msvc_image::NewBitmap(kIconSize, kIconSize));
  if (canvas.image_) gdip::GdipGetImageGraphicsContext(canvas.image_.Native(), canvas.graphics_.Out());
  // A bitmap without a graphics object is dropped here.
  if (!canvas) return IconCanvas();
  return canvas;
}

void IconCanvas::HandTo(HWND docklet) {
  graphics_.Reset();
  if (image_) host::SetImage(docklet, image_.Release());
}

}  // namespace render
