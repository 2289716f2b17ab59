// The compositions with a choice of how the count overlay gets its drawing objects: kept between
// calls (what the docklet uses) or built afresh each time. Both draw the same pixels; the fresh kind
// exists so that tests and the benchmark can compare the two.
#pragma once

struct DockletInstance;

namespace render {

enum class OverlayObjects { Kept, Fresh };

void ComposeStaticIcon(DockletInstance& instance, OverlayObjects overlayObjects);
void ComposeAnimationFrame(DockletInstance& instance, OverlayObjects overlayObjects);

}  // namespace render
