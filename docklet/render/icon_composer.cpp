/*
 * Builds each icon on a new canvas in a fixed order: the picture or strip frame, then the count
 * over it, then the handover to the dock. The static path picks its picture by the total. The
 * animated path measures the strip, asks the frame arithmetic what this tick does and stores the
 * next index in the IconState. When no canvas can be made, both hand nothing over.
 */
#include "icon_composer.h"

#include "count_overlay.h"
#include "frame_layout.h"
#include "host.h"
#include "icon_canvas.h"
#include "overlay_style.h"

namespace render {
namespace {

void DrawOverlay(const DockletSettings& settings, int32_t total, IconState& icon, gdip::GpGraphics* graphics,
                 OverlayObjects overlayObjects) {
  if (overlayObjects == OverlayObjects::kFresh)
    DrawCountOverlay(settings, total, graphics);
  else
    icon.overlayCache.Draw(settings, total, graphics);
}

}  // namespace

void ComposeStaticIcon(HWND docklet, const DockletSettings& settings, int32_t total, IconState& icon,
                       OverlayObjects overlayObjects) {
  msvc_image::Owned picture(host::LoadGdiPlusImage(total > 0 ? settings.imageNewMail : settings.imageNoMail));
  IconCanvas canvas = IconCanvas::Create();
  if (!canvas) return;
  // The whole picture into the whole canvas, whatever its size and aspect ratio; no picture, no drawing.
  if (picture) gdip::GdipDrawImageRectI(canvas.Graphics(), picture.Native(), 0, 0, kIconSize, kIconSize);
  picture.Reset();
  DrawOverlay(settings, total, icon, canvas.Graphics(), overlayObjects);
  canvas.HandTo(docklet);
}

AnimationTick ComposeAnimationFrame(HWND docklet, const DockletSettings& settings, int32_t total, IconState& icon,
                                    OverlayObjects overlayObjects) {
  gdip::GpImage* strip = icon.animationImage.Native();
  if (!strip) return AnimationTick::kGoOn;
  gdip::GpRectF bounds(0.0f, 0.0f, 0.0f, 0.0f);
  gdip::GpUnit unit = gdip::UnitPixel;
  // The unit reported here goes on to the draw call below, since the source square is computed
  // from these bounds.
  gdip::GdipGetImageBounds(strip, &bounds, &unit);
  const StripGeometry geometry = StripGeometryFromBounds(bounds.X, bounds.Y, bounds.Width, bounds.Height);
  const FrameStep step = NextFrameStep(icon.animationFrame, geometry.frameCount, settings.animateOnce);
  // Decided before a canvas is made, so the dock receives nothing new. Storing index 0 lets a
  // restarted timer begin a fresh pass.
  if (step.stopTimer) {
    icon.animationFrame = step.nextFrame;
    return AnimationTick::kPassEnded;
  }
  IconCanvas canvas = IconCanvas::Create();
  // Without a canvas the frame is not advanced: the next tick draws it.
  if (!canvas) return AnimationTick::kGoOn;
  // For a strip 128 high, frame 3 is the square starting at x = 384.
  const FrameSquare source = SourceSquareOf(step.frame, geometry.frameEdge);
  gdip::GdipDrawImageRectRect(canvas.Graphics(), strip, 0.0f, 0.0f, static_cast<float>(kIconSize),
                              static_cast<float>(kIconSize), source.left, source.top, source.side, source.side, unit,
                              nullptr, nullptr, nullptr);
  icon.animationFrame = step.nextFrame;
  DrawOverlay(settings, total, icon, canvas.Graphics(), overlayObjects);
  canvas.HandTo(docklet);
  return AnimationTick::kGoOn;
}

}  // namespace render
