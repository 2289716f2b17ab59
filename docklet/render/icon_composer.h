// The docklet's icon: the no-mail or new-mail picture, or a frame of the animation strip, scaled to
// the 128 x 128 canvas with the total message count over it, handed to the dock. Both operations may
// be called from any thread.
#pragma once

struct DockletInstance;

// Paints the new-mail picture (total above 0) or the no-mail picture, with the count, and hands it over.
void ComposeStaticIcon(DockletInstance& instance);
// Paints the next frame of the animation strip with the count, hands it over and advances
// `animationFrame`; at the end of a pass with `animateOnce` it stops the animation timer instead. Does
// nothing without a strip.
void ComposeAnimationFrame(DockletInstance& instance);
