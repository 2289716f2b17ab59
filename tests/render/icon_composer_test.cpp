// The icon composer as the dock sees it: which picture or strip square lands on the canvas, how the
// frame index moves, and when the animation timer is stopped.
#include "icon_composer.h"

#include "render_fixture.h"

namespace render_test {
namespace {

const std::vector<uint32_t> kFrameColours = {0xFFE02020u, 0xFF20C020u, 0xFF2040E0u, 0xFFE0E020u, 0xFF20E0E0u};
constexpr uint32_t kRemainderColour = 0xFFFF00FFu;

// Every pixel of the canvas but the last column and row has this colour. GDI+ samples those two
// edges half from beyond the source square (the neighbouring frame, or nothing), so they are left out.
::testing::AssertionResult ShowsOnly(const RecordedImage& image, uint32_t argb) {
  if (image.width != 128 || image.height != 128)
    return ::testing::AssertionFailure() << "canvas of " << image.width << "x" << image.height;
  for (int y = 0; y < 127; ++y)
    for (int x = 0; x < 127; ++x)
      if (image.At(x, y) != argb)
        return ::testing::AssertionFailure() << std::hex << image.At(x, y) << " at " << std::dec << x << "," << y;
  return ::testing::AssertionSuccess();
}

// A pattern with a different opaque colour in every pixel.
RecordedImage PatternPicture() {
  RecordedImage picture = SolidPicture(128, 128, 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      picture.argb[static_cast<size_t>(y) * 128 + x] = 0xFF000000u | x << 16 | y << 8 | ((x * 7 + y * 3) & 0xFF);
  return picture;
}

class IconComposer : public RenderTest {
 protected:
  DockletSettings& Settings() { return Instance().settings; }
  uint32_t Frame() { return Instance().icon.animationFrame; }
  void SetFrame(uint32_t frame) { Instance().icon.animationFrame = frame; }
  // Whether the animation timer was still set; it is set again afterwards when it was.
  bool TimerWasRunning() {
    if (!KillTimer(Window(), kAnimationTimerId)) return false;
    SetTimer(Window(), kAnimationTimerId, 60000, nullptr);
    return true;
  }
};

TEST_F(IconComposer, StaticIconShowsThePictureForTheTotalAndBareWhenThereIsNoCount) {
  const RecordedImage pattern = PatternPicture();
  CopyText(Settings().imageNoMail, WriteFixture("no-mail.png", pattern).c_str());
  CopyText(Settings().imageNewMail, WriteFixture("new-mail.png", SolidPicture(128, 128, kOpaqueWhite)).c_str());

  const std::initializer_list<int32_t> noNewMail[] = {{}, {0, 0}, {-2}, {5, -5}};
  for (const auto& counts : noNewMail) {
    SetCounts(counts);
    SCOPED_TRACE(testing::Message() << Instance().accounts.size() << " accounts");
    EXPECT_EQ(StaticIcon().argb, pattern.argb) << "exactly the picture";
    EXPECT_EQ(Recorder().EventsOf(dockhost::HostCall::kLoadImage).back().text, Settings().imageNoMail);
  }
  SetCounts({1, 2});
  const RecordedImage newMail = StaticIcon();
  EXPECT_EQ(Recorder().EventsOf(dockhost::HostCall::kLoadImage).back().text, Settings().imageNewMail);
  EXPECT_GT(AreaOfColour(newMail, kOpaqueRed).count, 0) << "the count is drawn";
  EXPECT_GT(AreaOfColour(newMail, kOpaqueWhite).count, 128 * 100) << "over the new-mail picture";
}

TEST_F(IconComposer, StaticPictureIsStretchedOverTheWholeCanvas) {
  const uint32_t quadrants[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
  CopyText(Settings().imageNoMail, WriteFixture("wide.png", QuadrantPicture(64, 32, quadrants)).c_str());
  const RecordedImage icon = StaticIcon();
  ASSERT_EQ(icon.width, 128);
  // Each 32 x 16 quadrant becomes 64 x 64: the aspect ratio is not kept. Points clear of the seams
  // (blended by the scaling) and of the last rows and column (blended with what lies beyond).
  struct Probe {
    int x, y, quadrant;
  };
  const Probe probes[] = {{1, 1, 0},  {60, 1, 0},   {68, 1, 1},  {125, 1, 1},   {1, 58, 0},  {125, 58, 1},
                          {1, 70, 2}, {60, 123, 2}, {68, 70, 3}, {124, 123, 3}, {32, 96, 2}, {96, 96, 3}};
  for (const Probe& p : probes) EXPECT_EQ(icon.At(p.x, p.y), quadrants[p.quadrant]) << p.x << "," << p.y;
}

TEST_F(IconComposer, MissingPicturesHandOverATransparentCanvas) {
  CopyText(Settings().imageNoMail, MissingFile("no-mail.png").c_str());
  CopyText(Settings().imageNewMail, MissingFile("new-mail.png").c_str());
  EXPECT_TRUE(IsUniform(StaticIcon(), kTransparent));

  // With mail, the count is still drawn, on nothing.
  SetCounts({3});
  const RecordedImage countOnly = StaticIcon();
  EXPECT_GT(AreaOfColour(countOnly, kOpaqueRed).count, 0);
  const PixelArea drawn = AreaNotOf(countOnly, kTransparent);
  EXPECT_NEAR(drawn.CentreX(), 64.5, 4);
  EXPECT_NEAR(drawn.CentreY(), 64.5, 4);
  EXPECT_LT(drawn.Width(), 30);
}

struct StripCase {
  const char* name;
  int remainderColumns;
};

class StripFrames : public IconComposer, public testing::WithParamInterface<StripCase> {
 protected:
  void SetUp() override {
    LoadStrip(
        WriteFixture("strip.png", StripPicture(64, kFrameColours, GetParam().remainderColumns, kRemainderColour)));
    SetCounts({});
  }
};

TEST_P(StripFrames, FramesFollowTheStripAndWrap) {
  // Five frames of 64 x 64 each scaled to the canvas; after the fifth, the first again.
  for (int call = 0; call < 7; ++call)
    EXPECT_TRUE(ShowsOnly(AnimationFrame(), kFrameColours[call % 5])) << "call " << call + 1;
  EXPECT_EQ(Frame(), 2u);
}

TEST_P(StripFrames, AnimateOnceStopsTheTimerAfterThePassAndKeepsTheLastFrame) {
  Settings().animateOnce = true;
  SetTimer(Window(), kAnimationTimerId, 60000, nullptr);
  for (int call = 0; call < 5; ++call) {
    EXPECT_TRUE(ShowsOnly(AnimationFrame(), kFrameColours[call])) << "call " << call + 1;
    EXPECT_TRUE(TimerWasRunning()) << "call " << call + 1;
  }
  const size_t handed = HandedImages().size();
  ComposeAnimationFrame(Instance());
  EXPECT_EQ(HandedImages().size(), handed) << "the sixth call draws nothing";
  EXPECT_TRUE(ShowsOnly(Recorder().LastImage(Window()), kFrameColours[4]));
  EXPECT_EQ(Frame(), 0u);
  EXPECT_FALSE(TimerWasRunning());
  // Started again (as a check that finds new mail does), the pass starts from the first frame.
  EXPECT_TRUE(ShowsOnly(AnimationFrame(), kFrameColours[0]));
}

INSTANTIATE_TEST_SUITE_P(Strips, StripFrames,
                         testing::Values(StripCase{"exact320x64", 0}, StripCase{"wider330x64", 10}),
                         [](const testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

TEST_F(IconComposer, StripNarrowerThanHighRestartsAtItsLeftSquare) {
  // No whole frame: each call draws the 128-pixel square at the left edge, of which the strip fills
  // the left half.
  LoadStrip(WriteFixture("narrow.png", SolidPicture(64, 128, kFrameColours[2])));
  for (int call = 0; call < 2; ++call) {
    const RecordedImage icon = AnimationFrame();
    ASSERT_EQ(icon.width, 128);
    EXPECT_EQ(icon.At(30, 64), kFrameColours[2]);
    EXPECT_EQ(icon.At(100, 64), kTransparent);
    EXPECT_EQ(Frame(), 1u);
  }
  Settings().animateOnce = true;
  SetTimer(Window(), kAnimationTimerId, 60000, nullptr);
  const size_t handed = HandedImages().size();
  ComposeAnimationFrame(Instance());
  EXPECT_EQ(HandedImages().size(), handed);
  EXPECT_FALSE(TimerWasRunning());
}

TEST_F(IconComposer, WithoutAStripNothingChanges) {
  SetFrame(3);
  SetTimer(Window(), kAnimationTimerId, 60000, nullptr);
  Settings().animateOnce = true;
  ComposeAnimationFrame(Instance());
  EXPECT_TRUE(HandedImages().empty());
  EXPECT_EQ(Frame(), 3u);
  EXPECT_TRUE(TimerWasRunning());
}

TEST_F(IconComposer, FrameCarriesTheCount) {
  LoadStrip(WriteFixture("strip.png", StripPicture(64, kFrameColours)));
  SetCounts({12});
  const RecordedImage icon = AnimationFrame();
  EXPECT_GT(AreaOfColour(icon, kOpaqueRed).count, 0);
  const PixelArea count = AreaOf(icon, [](uint32_t p) { return p == kOpaqueRed || p == kOpaqueBlack; });
  EXPECT_NEAR(count.CentreX(), 63.5, 4);
  EXPECT_NEAR(count.CentreY(), 63.5, 4);
  EXPECT_EQ(icon.At(5, 5), kFrameColours[0]);
}

}  // namespace
}  // namespace render_test
