// Arithmetic of the animation strip: a horizontal row of square frames, left to right, with no gaps.
// Plain code, so that the frame sequence can be tested without GDI+.
#pragma once
#include <cstdint>

namespace render {

struct StripGeometry {
  float frameEdge = 0.0f;   // side of one square frame: the bottom of the strip's bounds
  uint32_t frameCount = 0;  // whole frames in the strip's width; a narrower remainder never shows
  bool operator==(const StripGeometry&) const = default;
};

// The geometry of a strip from its bounds (as the image reports them, usually 0, 0, width, height).
StripGeometry StripGeometryFromBounds(float x, float y, float width, float height);

// The source square of one frame, in the unit of the strip's bounds.
struct FrameSquare {
  float left = 0.0f;
  float top = 0.0f;
  float side = 0.0f;
  bool operator==(const FrameSquare&) const = default;
};
FrameSquare SourceSquareOf(uint32_t frame, float frameEdge);

// What one animation tick does, given the index of the next frame to draw.
struct FrameStep {
  bool draw = false;       // false: the pass ended with animateOnce; nothing is drawn
  bool stopTimer = false;  // the animation timer is to be stopped (the icon keeps the last frame)
  uint32_t frame = 0;      // the frame to draw (after wrapping)
  uint32_t nextFrame = 0;  // the index to store for the next tick
};
FrameStep NextFrameStep(uint32_t animationFrame, uint32_t frameCount, bool animateOnce);

}  // namespace render
