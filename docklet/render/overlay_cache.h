// Keeps one instance's overlay drawing objects (font family, font, string format, brushes, pen and
// glyph paths) from one composition to the next while the overlay settings and the count stay the
// same, so that an animation frame doesn't build them 20 times a second. Rebuilt whenever anything
// the overlay depends on changes; the pixels are those DrawCountOverlay draws.
#pragma once
#include <memory>

#include "gdiplus_flat.h"
#include "overlay_style.h"

namespace render {

class OverlayDrawing;

class OverlayCache {
 public:
  OverlayCache();
  ~OverlayCache();
  OverlayCache(const OverlayCache&) = delete;
  OverlayCache& operator=(const OverlayCache&) = delete;

  // Paints the count for `settings` and `total` (nothing when the total is 0 or less). Like all
  // painting, on the user-interface thread only.
  void Draw(const DockletSettings& settings, int32_t total, gdip::GpGraphics* graphics);
  // Deletes the kept objects.
  void Clear();

 private:
  OverlayKey key_{};
  std::unique_ptr<OverlayDrawing> drawing_;
};

}  // namespace render
