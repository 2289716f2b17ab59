/*
 * Works out how many square frames a strip holds, where each one lies and which one a tick draws,
 * without keeping any state: the caller stores the returned index.
 */
#include "frame_layout.h"

#include <cmath>

namespace render {

StripGeometry StripGeometryFromBounds(float x, float y, float width, float height) {
  StripGeometry geometry;
  geometry.frameEdge = y + height;
  const float right = x + width;
  if (!(geometry.frameEdge > 0.0f) || !(right > 0.0f)) return geometry;  // also rejects NaN
  // Truncated toward zero; clamped so that a degenerate strip can't overflow the conversion.
  const float frames = std::floor(right / geometry.frameEdge);
  // A strip 1300 wide and 128 high gives floor(10.16) = 10 frames.
  geometry.frameCount = frames >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(frames);
  return geometry;
}

FrameSquare SourceSquareOf(uint32_t frame, float frameEdge) {
  return FrameSquare{static_cast<float>(frame) * frameEdge, 0.0f, frameEdge};
}

FrameStep NextFrameStep(uint32_t animationFrame, uint32_t frameCount, bool animateOnce) {
  FrameStep step;
  uint32_t frame = animationFrame;
  // With 10 frames, index 10 wraps to 0, or ends the pass when animateOnce is set. A stored index
  // beyond a shorter strip wraps too.
  if (frame >= frameCount) {
    frame = 0;
    if (animateOnce) {
      step.stopTimer = true;
      step.nextFrame = 0;
      return step;
    }
  }
  step.draw = true;
  step.frame = frame;
  step.nextFrame = frame + 1;
  return step;
}

}  // namespace render
