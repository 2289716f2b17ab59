// What the compositions leave behind and share: every GDI+ object they create is deleted on every
// path, the kept overlay objects draw exactly what fresh ones draw and follow every settings change,
// and compositions from several threads never draw from a strip that is being replaced.
#include <windows.h>

#include <process.h>

#include <atomic>
#include <vector>

#include "gdiplus_census.h"
#include "image_pixels.h"
#include "icon_composer.h"
#include "icon_composer_variants.h"
#include "render_fixture.h"

namespace render_test {
namespace {

using render::OverlayObjects;

std::string Describe(const GdiPlusTally& tally) {
  std::string text;
  for (int i = 0; i < kGdiPlusKinds; ++i) {
    if (!tally.created[i] && !tally.deleted[i]) continue;
    text += std::string(GdiPlusKindName(static_cast<GdiPlusKind>(i))) + " +" + std::to_string(tally.created[i]) + " -" +
            std::to_string(tally.deleted[i]) + "; ";
  }
  return text.empty() ? "nothing" : text;
}

::testing::AssertionResult Balanced(const GdiPlusTally& tally) {
  for (int i = 0; i < kGdiPlusKinds; ++i)
    if (tally.created[i] != tally.deleted[i]) return ::testing::AssertionFailure() << Describe(tally);
  return ::testing::AssertionSuccess() << Describe(tally);
}

class RenderResources : public RenderTest {
 protected:
  DockletSettings& Settings() { return Instance().settings; }
  std::string Strip() { return WriteFixture("strip.png", StripPicture(64, {0xFF102030u, 0xFF405060u, 0xFF708090u})); }
};

TEST_F(RenderResources, NoPathLeavesAGdiPlusObjectBehind) {
  const std::string picture = WriteFixture("picture.png", SolidPicture(32, 32, kOpaqueWhite));
  const std::string strip = Strip();
  struct Case {
    const char* name;
    bool picture, strip, font, useCoords, animateOnce;
    int32_t count;
  };
  const Case cases[] = {
      {"static, no mail", true, true, true, false, false, 0},
      {"static with count", true, true, true, false, false, 4},
      {"static, coordinate mode", true, true, true, true, false, 4},
      {"static, missing picture", false, true, true, false, false, 4},
      {"static, missing font", true, true, false, false, false, 4},
      {"static, missing font, coordinate mode", true, true, false, true, false, 4},
      {"frames with count", true, true, true, false, false, 12},
      {"frames, missing font", true, true, false, true, false, 12},
      {"frames, one pass ends", true, true, true, false, true, 12},
      {"frames, no strip", true, false, true, false, false, 12},
  };
  for (OverlayObjects overlay : {OverlayObjects::Fresh, OverlayObjects::Kept}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (overlay == OverlayObjects::Kept ? ", kept" : ", fresh"));
      CopyText(Settings().imageNewMail, (c.picture ? picture : MissingFile("p.png")).c_str());
      CopyText(Settings().imageNoMail, (c.picture ? picture : MissingFile("p.png")).c_str());
      CopyText(Settings().fontName, c.font ? "Arial" : "No Such Font Family");
      Settings().useCoords = c.useCoords;
      Settings().animateOnce = c.animateOnce;
      SetCounts({c.count});
      if (c.strip)
        LoadStrip(strip);
      else {
        ScopedLock lock(Instance().animationLock);
        Instance().animationImage.Reset();
      }

      GdiPlusTally tally;
      {
        GdiPlusCensus census;
        ASSERT_TRUE(census.Active());
        // Four frames of a three-frame strip: with animateOnce the fourth call ends the pass.
        for (int call = 0; call < 4; ++call) {
          render::ComposeStaticIcon(Instance(), overlay);
          render::ComposeAnimationFrame(Instance(), overlay);
        }
        Instance().overlayCache.Clear();  // what the instance's destruction does with kept objects
        tally = census.Tally();
      }
      // The dock deletes each canvas at once (the test window has no slot): all is balanced.
      EXPECT_TRUE(Balanced(tally));
      EXPECT_GT(tally.TotalCreated(), 0);
    }
  }
}

TEST_F(RenderResources, KeptOverlayObjectsAreBuiltOnceForUnchangedSettings) {
  LoadStrip(Strip());
  SetCounts({12});
  ComposeAnimationFrame(Instance());
  GdiPlusCensus census;
  ASSERT_TRUE(census.Active());
  for (int frame = 0; frame < 10; ++frame) ComposeAnimationFrame(Instance());
  const GdiPlusTally kept = census.Tally();
  // Per frame only the canvas and its graphics object.
  EXPECT_EQ(kept.TotalCreated(), 20) << Describe(kept);
  EXPECT_EQ(kept.Created(GdiPlusKind::Image), 10);
  EXPECT_EQ(kept.Created(GdiPlusKind::Graphics), 10);

  Settings().red = 0;
  ComposeAnimationFrame(Instance());
  EXPECT_EQ((census.Tally() - kept).Created(GdiPlusKind::Path), 2) << "a changed colour rebuilds";
}

TEST_F(RenderResources, KeptOverlayObjectsDrawWhatFreshOnesDraw) {
  const std::string picture = WriteFixture("picture.png", SolidPicture(128, 128, 0xFFE0E8F0u));
  CopyText(Settings().imageNewMail, picture.c_str());
  LoadStrip(Strip());
  // Applied one after the other to the same instance: each step must show in the kept objects.
  struct Step {
    const char* name;
    void (*apply)(DockletInstance&);
  };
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
  SetCounts({7});
  std::vector<uint32_t> previous;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.apply(Instance());
    for (auto compose : {&render::ComposeStaticIcon, &render::ComposeAnimationFrame}) {
      render::ComposeAnimationFrame(Instance(), OverlayObjects::Kept);  // warm, with the settings of this step
      {
        ScopedLock lock(Instance().animationLock);
        Instance().animationFrame = 0;
      }
      compose(Instance(), OverlayObjects::Kept);
      const RecordedImage kept = Recorder().LastImage(Window());
      {
        ScopedLock lock(Instance().animationLock);
        Instance().animationFrame = 0;
      }
      compose(Instance(), OverlayObjects::Fresh);
      const RecordedImage fresh = Recorder().LastImage(Window());
      ASSERT_EQ(kept.width, 128);
      EXPECT_EQ(kept.argb, fresh.argb);
      if (compose == &render::ComposeStaticIcon) {
        EXPECT_NE(kept.argb, previous) << "the step changes the icon";
        previous = kept.argb;
      }
    }
  }
}

struct ThreadShared {
  DockletInstance* instance;
  const std::string* strips;
  std::atomic<bool> stop{false};
};

unsigned __stdcall ComposeMany(void* argument) {
  auto* shared = static_cast<ThreadShared*>(argument);
  for (int i = 0; i < 150; ++i) {
    ComposeAnimationFrame(*shared->instance);
    if (i % 10 == 0) ComposeStaticIcon(*shared->instance);
  }
  return 0;
}

// Replaces the strip over and over, under the lock, as the behaviour dialog does.
unsigned __stdcall ReplaceStrips(void* argument) {
  auto* shared = static_cast<ThreadShared*>(argument);
  for (int i = 0; !shared->stop; ++i) {
    msvc_image::Owned strip(msvc_image::LoadFile(dockhost::Widen(shared->strips[i % 2]).c_str()));
    ScopedLock lock(shared->instance->animationLock);
    shared->instance->animationImage = std::move(strip);
    shared->instance->animationFrame = 0;
  }
  return 0;
}

// Compositions from two threads while a third keeps replacing the strip.
TEST_F(RenderResources, CompositionsFromSeveralThreadsNeverDrawFromAReplacedStrip) {
  const std::vector<uint32_t> first = {0xFF112233u, 0xFF445566u, 0xFF778899u};
  const std::vector<uint32_t> second = {0xFFAA0000u, 0xFF00AA00u};
  const std::string strips[2] = {WriteFixture("a.png", StripPicture(64, first)),
                                 WriteFixture("b.png", StripPicture(32, second))};
  GdiPlusCensus census;
  LoadStrip(strips[0]);
  SetCounts({3});
  Settings().shadow = 0;

  ThreadShared shared{&Instance(), strips};

  GdiPlusTally tally;
  {
    HANDLE threads[3];
    threads[0] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ReplaceStrips, &shared, 0, nullptr));
    threads[1] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ComposeMany, &shared, 0, nullptr));
    threads[2] = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ComposeMany, &shared, 0, nullptr));
    ASSERT_EQ(WaitForMultipleObjects(2, threads + 1, TRUE, 120000), WAIT_OBJECT_0);
    shared.stop = true;
    ASSERT_EQ(WaitForSingleObject(threads[0], 60000), WAIT_OBJECT_0);
    for (HANDLE thread : threads) CloseHandle(thread);
    Instance().overlayCache.Clear();
    {
      ScopedLock lock(Instance().animationLock);
      Instance().animationImage.Reset();
    }
    tally = census.Tally();
  }
  EXPECT_TRUE(Balanced(tally));

  // Every animation frame shows one whole frame of one of the strips (away from the count and the
  // blended last row and column).
  std::vector<uint32_t> colours = first;
  colours.insert(colours.end(), second.begin(), second.end());
  int frames = 0;
  for (const RecordedImage& image : HandedImages()) {
    ASSERT_EQ(image.width, 128);
    const uint32_t corner = image.At(2, 2);
    if (corner == kTransparent) continue;  // a static icon (no pictures configured)
    ++frames;
    ASSERT_NE(std::find(colours.begin(), colours.end(), corner), colours.end()) << std::hex << corner;
    for (auto [x, y] : {std::pair{120, 2}, {2, 120}, {120, 120}, {30, 60}})
      ASSERT_EQ(image.At(x, y), corner) << x << "," << y;
  }
  EXPECT_EQ(frames, 300);
}

}  // namespace
}  // namespace render_test
