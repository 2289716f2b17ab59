// The animation strip's frame arithmetic: geometry from the bounds and the frame sequence of a pass.
#include "frame_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace render {
void PrintTo(const StripGeometry& g, std::ostream* out) {
  *out << "{edge " << g.frameEdge << ", " << g.frameCount << " frames}";
}
void PrintTo(const FrameSquare& q, std::ostream* out) {
  *out << "{" << q.left << ", " << q.top << ", side " << q.side << "}";
}
}  // namespace render

namespace {

using render::NextFrameStep;
using render::StripGeometryFromBounds;

TEST(StripGeometry, FromBounds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float x, y, width, height;
    render::StripGeometry expected;
  };
  const Case cases[] = {
      {.name = "five whole frames", .width = 320, .height = 64, .expected = {.frameEdge = 64, .frameCount = 5}},
      {.name = "a remainder narrower than a frame never shows",
       .width = 330,
       .height = 64,
       .expected = {.frameEdge = 64, .frameCount = 5}},
      {.name = "the default strip", .width = 2048, .height = 128, .expected = {.frameEdge = 128, .frameCount = 16}},
      {.name = "a single square picture", .width = 128, .height = 128, .expected = {.frameEdge = 128, .frameCount = 1}},
      {.name = "narrower than high: no whole frame",
       .width = 64,
       .height = 128,
       .expected = {.frameEdge = 128, .frameCount = 0}},
      {.name = "edges are the bounds' right and bottom, not width and height",
       .x = 10,
       .width = 118,
       .height = 64,
       .expected = {.frameEdge = 64, .frameCount = 2}},
      {.name = "a top offset counts into the edge",
       .y = 16,
       .width = 320,
       .height = 48,
       .expected = {.frameEdge = 64, .frameCount = 5}},
      {.name = "no height: no frames instead of a division by zero", .width = 320, .height = 0, .expected = {}},
      {.name = "no width", .width = 0, .height = 64, .expected = {.frameEdge = 64, .frameCount = 0}},
      {.name = "a width that is not a number", .width = nan, .height = 64, .expected = {.frameEdge = 64}},
      {.name = "an endless width is clamped",
       .width = inf,
       .height = 1,
       .expected = {.frameEdge = 1, .frameCount = UINT32_MAX}},
  };
  for (const Case& c : cases) EXPECT_EQ(StripGeometryFromBounds(c.x, c.y, c.width, c.height), c.expected) << c.name;
}

TEST(StripGeometry, SourceSquaresStepByOneEdge) {
  for (uint32_t frame = 0; frame < 5; ++frame)
    EXPECT_EQ(render::SourceSquareOf(frame, 64.0f), (render::FrameSquare{.left = 64.0f * frame, .side = 64.0f}))
        << "frame " << frame;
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
