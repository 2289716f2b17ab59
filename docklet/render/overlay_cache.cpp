#include "overlay_cache.h"

#include <new>

#include "overlay_drawing.h"

namespace render {

OverlayCache::OverlayCache() = default;
OverlayCache::~OverlayCache() = default;

void OverlayCache::Draw(const DockletSettings& settings, int32_t total, gdip::GpGraphics* graphics) {
  if (total <= 0) return;
  const OverlayKey key = OverlayKeyOf(settings, total);
  if (!drawing_ || key != key_) {
    drawing_.reset();
    // Without memory for the objects nothing is drawn (and nothing thrown); the next call tries again.
    drawing_.reset(new (std::nothrow) OverlayDrawing(key));
    key_ = key;
  }
  if (drawing_) drawing_->Paint(graphics);
}

void OverlayCache::Clear() { drawing_.reset(); }

}  // namespace render
