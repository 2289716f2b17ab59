/*
 * Paints the count in a single call by building a temporary drawing object, which deletes its GDI+
 * objects when the statement ends.
 */
#include "count_overlay.h"

#include "overlay_drawing.h"

void DrawCountOverlay(const DockletSettings& settings, int32_t total, gdip::GpGraphics* graphics) {
  if (total <= 0) return;
  render::OverlayDrawing(render::OverlayKeyOf(settings, total)).Paint(graphics);
}

void DrawOutlinedText(gdip::GpGraphics* graphics, int32_t red, int32_t green, int32_t blue, int32_t alpha,
                      const char* text, const wchar_t* familyName, int style, float emSize,
                      const gdip::Rect& layoutRect, int withShadow, int32_t vAlignCode, int32_t hAlignCode) {
  wchar_t wideText[256];
  // At most 255 source bytes become at most 255 UTF-16 units, which leaves room for the
  // terminator.
  render::WidenText(text, 255, wideText, 256);
  render::OutlinedText(red, green, blue, alpha, wideText, familyName, style, emSize, layoutRect, withShadow, vAlignCode,
                       hAlignCode)
      .Paint(graphics);
}
