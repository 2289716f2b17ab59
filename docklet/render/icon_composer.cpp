#include "icon_composer.h"

#include "count_overlay.h"
#include "frame_layout.h"
#include "host.h"
#include "icon_canvas.h"
#include "icon_composer_variants.h"
#include "instance.h"
#include "overlay_style.h"

namespace render {
namespace {

void DrawOverlay(DockletInstance& instance, gdip::GpGraphics* graphics, OverlayObjects overlayObjects) {
  if (overlayObjects == OverlayObjects::Fresh)
    DrawCountOverlay(instance, graphics);
  else
    instance.overlayCache.Draw(instance.settings, TotalMessageCount(instance.accounts), graphics);
}

}  // namespace

void ComposeStaticIcon(DockletInstance& instance, OverlayObjects overlayObjects) {
  const int32_t total = TotalMessageCount(instance.accounts);
  char path[kPathSize];
  CopyText(path, total > 0 ? instance.settings.imageNewMail : instance.settings.imageNoMail);
  msvc_image::Owned picture(host::LoadGdiPlusImage(path));

  IconCanvas canvas = IconCanvas::Create();
  if (!canvas) return;
  // The whole picture into the whole canvas, whatever its size and aspect ratio; no picture, no drawing.
  if (picture) gdip::GdipDrawImageRectI(canvas.Graphics(), picture.Native(), 0, 0, kIconSize, kIconSize);
  picture.Reset();
  DrawOverlay(instance, canvas.Graphics(), overlayObjects);
  canvas.HandTo(instance.hwndDocklet);
}

void ComposeAnimationFrame(DockletInstance& instance, OverlayObjects overlayObjects) {
  IconCanvas canvas;
  bool stopTimer = false;
  {
    // The strip may be replaced from another thread; it and the frame index are used only under the
    // lock. The dock is never called under it: a dock that passes the image to its own thread could
    // otherwise wait for a thread that waits for this lock.
    ScopedLock lock(instance.animationLock);
    gdip::GpImage* strip = instance.animationImage.Native();
    if (!strip) return;
    gdip::GpRectF bounds(0.0f, 0.0f, 0.0f, 0.0f);
    gdip::GpUnit unit = gdip::UnitPixel;
    gdip::GdipGetImageBounds(strip, &bounds, &unit);
    const StripGeometry geometry = StripGeometryFromBounds(bounds.X, bounds.Y, bounds.Width, bounds.Height);
    const FrameStep step = NextFrameStep(instance.animationFrame, geometry.frameCount, instance.settings.animateOnce);
    if (step.stopTimer) {
      instance.animationFrame = step.nextFrame;
      stopTimer = true;
    } else {
      canvas = IconCanvas::Create();
      // Without a canvas the frame is not advanced: the next tick draws it.
      if (!canvas) return;
      const FrameSquare source = SourceSquareOf(step.frame, geometry.frameEdge);
      gdip::GdipDrawImageRectRect(canvas.Graphics(), strip, 0.0f, 0.0f, static_cast<float>(kIconSize),
                                  static_cast<float>(kIconSize), source.left, source.top, source.side, source.side,
                                  unit, nullptr, nullptr, nullptr);
      instance.animationFrame = step.nextFrame;
    }
  }
  if (stopTimer) {
    // The icon keeps showing the last frame drawn.
    KillTimer(instance.hwndDocklet, kAnimationTimerId);
    return;
  }
  DrawOverlay(instance, canvas.Graphics(), overlayObjects);
  canvas.HandTo(instance.hwndDocklet);
}

}  // namespace render

void ComposeStaticIcon(DockletInstance& instance) { render::ComposeStaticIcon(instance, render::OverlayObjects::Kept); }

void ComposeAnimationFrame(DockletInstance& instance) {
  render::ComposeAnimationFrame(instance, render::OverlayObjects::Kept);
}
