#include "overlay_cache.h"

#include <new>

#include "overlay_drawing.h"

namespace render {

OverlayCache::OverlayCache() = default;
OverlayCache::~OverlayCache() = default;

void OverlayCache::Draw(const DockletSettings& settings, int32_t total, gdip::GpGraphics* graphics) {
  if (total <= 0) return;
  // The snapshot is taken once, so the objects are built from one consistent set of settings even
  // while a dialog changes them.
  const OverlayKey key = OverlayKeyOf(settings, total);
  ScopedLock lock(lock_);
  if (!drawing_ || key != key_) {
    drawing_.reset();
    // Without memory for the objects nothing is drawn (and nothing thrown); the next call tries again.
    drawing_.reset(new (std::nothrow) OverlayDrawing(key));
    key_ = key;
  }
  if (drawing_) drawing_->Paint(graphics);
}

void OverlayCache::Clear() {
  ScopedLock lock(lock_);
  drawing_.reset();
}

}  // namespace render
