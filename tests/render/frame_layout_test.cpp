// The animation strip's frame arithmetic: geometry from the bounds and the frame sequence of a pass.
#include "frame_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using render::NextFrameStep;
using render::StripGeometryFromBounds;

struct GeometryCase {
  float x, y, width, height;
  float frameEdge;
  uint32_t frameCount;
};

TEST(StripGeometry, FromBounds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const GeometryCase cases[] = {
      {0, 0, 320, 64, 64, 5},      // five whole frames
      {0, 0, 330, 64, 64, 5},      // a remainder narrower than a frame never shows
      {0, 0, 2048, 128, 128, 16},  // the default strip
      {0, 0, 128, 128, 128, 1},    // a single square picture
      {0, 0, 64, 128, 128, 0},     // narrower than high: no whole frame
      {10, 0, 118, 64, 64, 2},     // edges are the bounds' right and bottom, not width and height
      {0, 16, 320, 48, 64, 5},
      {0, 0, 320, 0, 0, 0},  // degenerate bounds give no frames instead of a division by
                             // zero
      {0, 0, 0, 64, 64, 0},
      {0, 0, nan, 64, 64, 0},
      {0, 0, inf, 1, 1, UINT32_MAX},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
    const render::StripGeometry geometry = StripGeometryFromBounds(c.x, c.y, c.width, c.height);
    EXPECT_EQ(geometry.frameEdge, c.frameEdge);
    EXPECT_EQ(geometry.frameCount, c.frameCount);
  }
}

TEST(StripGeometry, SourceSquaresStepByOneEdge) {
  const float lefts[] = {0, 64, 128, 192, 256};
  for (uint32_t frame = 0; frame < 5; ++frame) {
    const render::FrameSquare square = render::SourceSquareOf(frame, 64.0f);
    EXPECT_EQ(square.left, lefts[frame]);
    EXPECT_EQ(square.top, 0.0f);
    EXPECT_EQ(square.side, 64.0f);
  }
}

// Runs `ticks` animation ticks from `start` and lists the frames drawn (-1 for a tick that stopped
// the timer instead); `frame` ends as the stored index.
std::vector<int> RunTicks(uint32_t& frame, uint32_t frameCount, bool animateOnce, int ticks) {
  std::vector<int> drawn;
  for (int i = 0; i < ticks; ++i) {
    const render::FrameStep step = NextFrameStep(frame, frameCount, animateOnce);
    EXPECT_NE(step.draw, step.stopTimer);
    drawn.push_back(step.draw ? static_cast<int>(step.frame) : -1);
    frame = step.nextFrame;
  }
  return drawn;
}

TEST(FrameSequence, LoopsWithoutAnimateOnce) {
  uint32_t frame = 0;
  EXPECT_EQ(RunTicks(frame, 5, false, 12), (std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}));
  EXPECT_EQ(frame, 2u);
}

TEST(FrameSequence, AnimateOnceStopsAfterOnePassAndRestartsAtZero) {
  uint32_t frame = 0;
  EXPECT_EQ(RunTicks(frame, 5, true, 6), (std::vector<int>{0, 1, 2, 3, 4, -1}));
  EXPECT_EQ(frame, 0u);
  // Restarted (a check that finds new mail sets the index to 0 and starts the timer again).
  EXPECT_EQ(RunTicks(frame, 5, true, 6), (std::vector<int>{0, 1, 2, 3, 4, -1}));
}

TEST(FrameSequence, IndexBeyondTheStripWraps) {
  // A shorter strip loaded while the index pointed further along.
  uint32_t frame = 9;
  EXPECT_EQ(RunTicks(frame, 5, false, 2), (std::vector<int>{0, 1}));
  frame = 9;
  EXPECT_EQ(RunTicks(frame, 5, true, 1), (std::vector<int>{-1}));
  EXPECT_EQ(frame, 0u);
  frame = UINT32_MAX;
  EXPECT_EQ(RunTicks(frame, 5, false, 1), (std::vector<int>{0}));
  EXPECT_EQ(frame, 1u);
}

TEST(FrameSequence, StripWithoutWholeFrames) {
  // Every tick restarts at frame 0: drawn each time without animateOnce, never with it.
  uint32_t frame = 0;
  EXPECT_EQ(RunTicks(frame, 0, false, 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(frame, 1u);
  frame = 0;
  EXPECT_EQ(RunTicks(frame, 0, true, 2), (std::vector<int>{-1, -1}));
  EXPECT_EQ(frame, 0u);
}

}  // namespace
