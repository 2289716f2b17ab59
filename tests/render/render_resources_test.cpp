// What the compositions leave behind and share: every GDI+ object they create is deleted on every
// path, the kept overlay objects draw exactly what fresh ones draw and follow every settings change,
// and a strip replaced between two ticks is drawn from its first frame.
#include <windows.h>

#include <vector>

#include "gdiplus_census.h"
#include "image_pixels.h"
#include "icon_composer.h"
#include "render_fixture.h"

namespace render_test {
namespace {

using render::OverlayObjects;

std::string Describe(const GdiPlusTally& tally) {
  std::string text;
  for (int i = 0; i < kGdiPlusKinds; ++i) {
    // Kinds that were neither created nor deleted are left out; the others read like "name +2 -1;
    // ", created before deleted.
    if (!tally.created[i] && !tally.deleted[i]) continue;
    text += std::string(GdiPlusKindName(static_cast<GdiPlusKind>(i))) + " +" + std::to_string(tally.created[i]) + " -" +
            std::to_string(tally.deleted[i]) + "; ";
  }
  return text.empty() ? "nothing" : text;
}

::testing::AssertionResult Balanced(const GdiPlusTally& tally) {
  // Compares kind by kind, because equal totals could hide one kind left over against a surplus
  // deletion of another.
  for (int i = 0; i < kGdiPlusKinds; ++i)
    if (tally.created[i] != tally.deleted[i]) return ::testing::AssertionFailure() << Describe(tally);
  return ::testing::AssertionSuccess() << Describe(tally);
}

class RenderResources : public RenderTest {
 protected:
  DockletSettings& Settings() { return Instance().settings; }
  // Three frames of 64 x 64, so a fourth tick is the first one past the end of the strip.
  std::string Strip() { return WriteFixture("strip.png", StripPicture(64, {0xFF102030u, 0xFF405060u, 0xFF708090u})); }
};

// Runs every case with fresh and with kept overlay objects. Each run loads its strip before the
// census starts, composes four times both ways, drops the kept objects and then compares creations
// with deletions for each kind.
TEST_F(RenderResources, NoPathLeavesAGdiPlusObjectBehind) {
  const std::string picture = WriteFixture("picture.png", SolidPicture(32, 32, kOpaqueWhite));
  const std::string strip = Strip();
  struct Case {
    const char* name;
    bool picture, strip, font, useCoords, animateOnce;
    int32_t count;
  };
  // The names tell what a case is aimed at, but every case goes through both the static and the
  // frame composition.
  const Case cases[] = {
      {.name = "static, no mail",
       .picture = true,
       .strip = true,
       .font = true,
       .useCoords = false,
       .animateOnce = false,
       .count = 0},
      {.name = "static with count",
       .picture = true,
       .strip = true,
       .font = true,
       .useCoords = false,
       .animateOnce = false,
       .count = 4},
      {.name = "static, coordinate mode",
       .picture = true,
       .strip = true,
       .font = true,
       .useCoords = true,
       .animateOnce = false,
       .count = 4},
      {.name = "static, missing picture",
       .picture = false,
       .strip = true,
       .font = true,
       .useCoords = false,
       .animateOnce = false,
       .count = 4},
      {.name = "static, missing font",
       .picture = true,
       .strip = true,
       .font = false,
       .useCoords = false,
       .animateOnce = false,
       .count = 4},
      {.name = "static, missing font, coordinate mode",
       .picture = true,
       .strip = true,
       .font = false,
       .useCoords = true,
       .animateOnce = false,
       .count = 4},
      {.name = "frames with count",
       .picture = true,
       .strip = true,
       .font = true,
       .useCoords = false,
       .animateOnce = false,
       .count = 12},
      {.name = "frames, missing font",
       .picture = true,
       .strip = true,
       .font = false,
       .useCoords = true,
       .animateOnce = false,
       .count = 12},
      {.name = "frames, one pass ends",
       .picture = true,
       .strip = true,
       .font = true,
       .useCoords = false,
       .animateOnce = true,
       .count = 12},
      {.name = "frames, no strip",
       .picture = true,
       .strip = false,
       .font = true,
       .useCoords = false,
       .animateOnce = false,
       .count = 12},
  };
  for (OverlayObjects overlay : {OverlayObjects::kFresh, OverlayObjects::kKept}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (overlay == OverlayObjects::kKept ? ", kept" : ", fresh"));
      // Both picture settings get the same path, so a case meets its present or missing picture
      // whatever its count is.
      CopyText(Settings().imageNewMail, (c.picture ? picture : MissingFile("p.png")).c_str());
      CopyText(Settings().imageNoMail, (c.picture ? picture : MissingFile("p.png")).c_str());
      CopyText(Settings().fontName, c.font ? "Arial" : "No Such Font Family");
      Settings().useCoords = c.useCoords;
      Settings().animateOnce = c.animateOnce;
      SetCounts({c.count});
      // LoadStrip also sets the frame index back to 0, so each case with a strip starts a new
      // pass. The else branch must drop the strip that the case before left in the shared
      // instance.
      if (c.strip)
        LoadStrip(strip);
      else
        Instance().icon.animationImage.Reset();

      // Lives outside the block so that the figures outlast the census. The strip was loaded
      // before the census began and is still held when it ends, so it appears on neither side of
      // the tally.
      GdiPlusTally tally;
      {
        GdiPlusCensus census;
        ASSERT_TRUE(census.Active());
        // Four frames of a three-frame strip: with animateOnce the fourth call ends the pass.
        for (int call = 0; call < 4; ++call) {
          ComposeStatic(Instance(), overlay);
          ComposeFrame(Instance(), overlay);
        }
        // Kept objects would otherwise count as created but not deleted. Clearing also makes the
        // next case build its own instead of reusing these.
        Instance().icon.overlayCache.Clear();  // what the instance's destruction does with kept objects
        tally = census.Tally();
      }
      // The dock deletes each canvas at once (the test window has no slot): all is balanced.
      EXPECT_TRUE(Balanced(tally));
      // A census that saw nothing would balance too, 0 against 0; this rules that out.
      EXPECT_GT(tally.TotalCreated(), 0);
    }
  }
}

TEST_F(RenderResources, KeptOverlayObjectsAreBuiltOnceForUnchangedSettings) {
  LoadStrip(Strip());
  SetCounts({12});
  // This frame builds the overlay objects before the census starts, so that only their reuse is
  // counted below.
  ComposeAnimationFrame(Instance());
  GdiPlusCensus census;
  ASSERT_TRUE(census.Active());
  // Ten frames with one canvas and one graphics object each give the 20 creations expected below;
  // any rebuilt font, brush or path would raise the total.
  for (int frame = 0; frame < 10; ++frame) ComposeAnimationFrame(Instance());
  const GdiPlusTally kept = census.Tally();
  // Per frame only the canvas and its graphics object.
  EXPECT_EQ(kept.TotalCreated(), 20) << Describe(kept);
  EXPECT_EQ(kept.Created(GdiPlusKind::kImage), 10);
  EXPECT_EQ(kept.Created(GdiPlusKind::kGraphics), 10);

  // Red is part of the overlay key, so the next frame can't use the kept objects. Subtracting the
  // earlier tally leaves the figures of that one frame.
  Settings().red = 0;
  ComposeAnimationFrame(Instance());
  EXPECT_EQ((census.Tally() - kept).Created(GdiPlusKind::kPath), 2) << "a changed colour rebuilds";
}

// Draws each step twice, with kept and with fresh objects, and demands identical pixels. A setting
// missing from the overlay key would leave outdated kept objects and show up as a difference.
TEST_F(RenderResources, KeptOverlayObjectsDrawWhatFreshOnesDraw) {
  const std::string picture = WriteFixture("picture.png", SolidPicture(128, 128, 0xFFE0E8F0u));
  CopyText(Settings().imageNewMail, picture.c_str());
  LoadStrip(Strip());
  // Applied one after the other to the same instance: each step must show in the kept objects.
  struct Step {
    const char* name;
    void (*apply)(DockletInstance&);
  };
  // The order matters, as each step must visibly change the static icon left by the one before.
  // Turning the shadow on again, for instance, changes something only because an earlier step
  // turned it off.
  const Step steps[] = {
      {"defaults", [](DockletInstance&) {}},
      {"count", [](DockletInstance& i) { i.accounts[0].messageCount = 8; }},
      {"colour", [](DockletInstance& i) { i.settings.green = 200; }},
      {"alpha", [](DockletInstance& i) { i.settings.alpha = 90; }},
      {"no shadow", [](DockletInstance& i) { i.settings.shadow = 0; }},
      {"size", [](DockletInstance& i) { i.settings.textSize = 20; }},
      {"font", [](DockletInstance& i) { CopyText(i.settings.fontName, "Courier New"); }},
      {"top right", [](DockletInstance& i) { i.settings.vAlign = 1, i.settings.hAlign = 2; }},
      {"coordinate mode", [](DockletInstance& i) { i.settings.useCoords = true; }},
      {"coordinates", [](DockletInstance& i) { i.settings.xCoord = 30, i.settings.yCoord = 40; }},
      {"shadow again", [](DockletInstance& i) { i.settings.shadow = 1; }},
      {"bigger count", [](DockletInstance& i) { i.accounts[0].messageCount = 1234; }},
      {"no mail", [](DockletInstance& i) { i.accounts[0].messageCount = 0; }},
  };
  // Creates the single account that the steps reach as accounts[0]; it has to exist before the
  // first of them runs.
  SetCounts({7});
  // Empty at first, so the "defaults" step passes the comparison below with any icon that has
  // pixels.
  std::vector<uint32_t> previous;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply(Instance());
    for (auto compose : {&ComposeStatic, &ComposeFrame}) {
      // The canvas of this call is not looked at. It leaves overlay objects built by the frame
      // composition, so the static composition is also tested with objects it didn't build itself.
      ComposeFrame(Instance(), OverlayObjects::kKept);  // warm, with the settings of this step
      // The warming call moved the index on. Setting it to 0 before both the kept and the fresh
      // drawing puts the same strip frame under the count; otherwise the two would differ by their
      // background.
      Instance().icon.animationFrame = 0;
      compose(Instance(), OverlayObjects::kKept);
      const RecordedImage kept = Recorder().LastImage(Window());
      Instance().icon.animationFrame = 0;
      compose(Instance(), OverlayObjects::kFresh);
      const RecordedImage fresh = Recorder().LastImage(Window());
      // Two empty images would compare as equal, so a real canvas is required first.
      ASSERT_EQ(kept.width, 128);
      EXPECT_EQ(kept.argb, fresh.argb);
      // Only static icons are compared from step to step. A frame has the strip behind the count,
      // so setting it against a static icon would show a difference even if the step had no
      // effect.
      if (compose == &ComposeStatic) {
        EXPECT_NE(kept.argb, previous) << "the step changes the icon";
        previous = kept.argb;
      }
    }
  }
}

// The behaviour dialog replaces the strip between two ticks: the next frame comes from the new strip,
// from its first frame, and the replaced one leaves nothing behind.
TEST_F(RenderResources, ReplacingTheStripBetweenTicksDrawsFromTheNewStrip) {
  // The strips differ in colours, edge (64 and 32) and frame count (3 and 2), so a colour, size or
  // index kept from the replaced strip would show in the probes.
  const std::vector<uint32_t> first = {0xFF112233u, 0xFF445566u, 0xFF778899u};
  const std::vector<uint32_t> second = {0xFFAA0000u, 0xFF00AA00u};
  const std::string strips[2] = {WriteFixture("a.png", StripPicture(64, first)),
                                 WriteFixture("b.png", StripPicture(32, second))};
  SetCounts({3});
  Settings().shadow = 0;
  GdiPlusTally tally;
  {
    // Opened before any strip is loaded, unlike in the first test, so the strip images are counted
    // as well.
    GdiPlusCensus census;
    // Even rounds use the first strip and odd rounds the second, so each is loaded three times and
    // replaced in both directions.
    for (int round = 0; round < 6; ++round) {
      const std::vector<uint32_t>& colours = round % 2 ? second : first;
      LoadStrip(strips[round % 2]);
      // One full pass: three ticks in even rounds, two in odd ones. The index is then past the
      // last frame, and the next round has to begin at frame 0 again.
      for (uint32_t frame = 0; frame < colours.size(); ++frame) {
        const RecordedImage image = AnimationFrame();
        ASSERT_EQ(image.width, 128);
        // Away from the count and the blended last row and column.
        for (auto [x, y] : {std::pair{2, 2}, {120, 2}, {2, 120}, {30, 60}})
          ASSERT_EQ(image.At(x, y), colours[frame])
              << "round " << round << ", frame " << frame << " at " << x << "," << y;
      }
    }
    Instance().icon.overlayCache.Clear();
    // The strip of the last round is still held by the instance. Because its loading was counted,
    // it must be released before the tally is taken.
    Instance().icon.animationImage.Reset();
    tally = census.Tally();
  }
  EXPECT_TRUE(Balanced(tally));
}

}  // namespace
}  // namespace render_test
