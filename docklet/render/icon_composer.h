// The docklet's icon: the no-mail or new-mail picture, or a frame of the animation strip, scaled to
// the 128 x 128 canvas with the total message count over it, handed to the dock for one docklet
// window. Called on the user-interface thread only, like everything that paints.
#pragma once
#include <windows.h>

#include <cstdint>

#include "msvc_image.h"
#include "overlay_cache.h"
#include "settings.h"

namespace render {

// What an instance keeps of its icon from one composition to the next.
struct IconState {
  msvc_image::Owned animationImage;  // the strip; null when it couldn't be loaded
  uint32_t animationFrame = 0;       // the index of the next frame to draw
  OverlayCache overlayCache;
};

// How the count overlay gets its drawing objects: kept in the IconState between calls (what the
// docklet uses) or built afresh each time. Both draw the same pixels; the fresh kind exists so that
// tests and the benchmark can compare the two.
enum class OverlayObjects { kKept, kFresh };

// Paints the new-mail picture (total above 0) or the no-mail picture, with the count, and hands it over.
void ComposeStaticIcon(HWND docklet, const DockletSettings& settings, int32_t total, IconState& icon,
                       OverlayObjects overlayObjects = OverlayObjects::kKept);

enum class AnimationTick { kGoOn, kPassEnded };
// Paints the next frame of the strip with the count, hands it over and advances `animationFrame`.
// At the end of a pass with `animateOnce` it draws nothing and answers kPassEnded: the caller stops
// the animation timer, and the icon keeps the last frame. Does nothing without a strip.
AnimationTick ComposeAnimationFrame(HWND docklet, const DockletSettings& settings, int32_t total, IconState& icon,
                                    OverlayObjects overlayObjects = OverlayObjects::kKept);

}  // namespace render
