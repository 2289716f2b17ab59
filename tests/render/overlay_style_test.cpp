// What the count overlay derives from the settings: total, colours, alignments, and the snapshot that
// decides when kept drawing objects must be rebuilt.
#include "overlay_style.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

TEST(OverlayStyle, ColoursTakeTheLowEightBits) {
  // The arguments are red, green, blue, alpha, while the packed result holds alpha in its top
  // byte.
  EXPECT_EQ(render::TextArgb(255, 0, 0, 255), 0xFFFF0000u);  // the default: opaque red
  // 256 is 0x100, whose low byte is 0, so red wraps to black; clamping would give 0xFF here.
  EXPECT_EQ(render::TextArgb(256, 0, 0, 255), 0xFF000000u);
  EXPECT_EQ(render::TextArgb(0x112, 0x34, 0x156, 0x1FF), 0xFF123456u);
  // A negative value is cut the same way: -1 ends in 0xFF, giving full red under an alpha of 0.
  EXPECT_EQ(render::TextArgb(-1, 0, 0, 0), 0x00FF0000u);
  EXPECT_EQ(render::ShadowArgb(255), 0xFF000000u);
  // The shadow is black, so only its alpha shows in the result: 0x180 keeps 0x80.
  EXPECT_EQ(render::ShadowArgb(0x180), 0x80000000u);
  EXPECT_EQ(render::ShadowArgb(0), 0u);
}

TEST(OverlayStyle, AlignmentCodes) {
  EXPECT_EQ(render::StringAlignmentForCode(0), 1);  // centre
  EXPECT_EQ(render::StringAlignmentForCode(1), 0);  // top / left: near
  EXPECT_EQ(render::StringAlignmentForCode(2), 2);  // bottom / right: far
  // Codes on both sides of 0..2, out to the ends of int32_t, must yield a result that tests false.
  for (int32_t code : {-1, 3, 5, INT32_MIN, INT32_MAX}) EXPECT_FALSE(render::StringAlignmentForCode(code)) << code;
}

TEST(OverlayStyle, CountText) {
  // Twelve characters hold the longest int32_t text, "-2147483648" (11), and its terminator; the
  // largest total here needs 11.
  char text[12];
  const std::pair<int32_t, const char*> cases[] = {{7, "7"}, {12, "12"}, {2147483647, "2147483647"}};
  for (const auto& [total, expected] : cases) {
    render::FormatCount(total, text);
    EXPECT_STREQ(text, expected);
  }
}

TEST(OverlayKey, EveryOverlaySettingAndTheTotalMakeADifferentKey) {
  const DockletSettings base = DefaultSettings();
  const render::OverlayKey baseKey = render::OverlayKeyOf(base, 7);
  // Equal input must give equal keys; without this check, a key that never compares equal would
  // pass every EXPECT_NE below.
  EXPECT_EQ(render::OverlayKeyOf(base, 7), baseKey);

  struct Change {
    const char* name;
    void (*apply)(DockletSettings&);
  };
  // Each value has to differ from the one in DefaultSettings(), or the key would stay the same and
  // the case would fail.
  const Change changes[] = {
      {"font", [](DockletSettings& s) { CopyText(s.fontName, "Arial Black"); }},
      {"size", [](DockletSettings& s) { s.textSize = 33; }},
      {"shadow", [](DockletSettings& s) { s.shadow = 0; }},
      {"red", [](DockletSettings& s) { s.red = 254; }},
      {"green", [](DockletSettings& s) { s.green = 1; }},
      {"blue", [](DockletSettings& s) { s.blue = 1; }},
      {"alpha", [](DockletSettings& s) { s.alpha = 254; }},
      {"mode", [](DockletSettings& s) { s.useCoords = true; }},
      {"x", [](DockletSettings& s) { s.xCoord = 1; }},
      {"y", [](DockletSettings& s) { s.yCoord = 1; }},
      {"vAlign", [](DockletSettings& s) { s.vAlign = 1; }},
      {"hAlign", [](DockletSettings& s) { s.hAlign = 1; }},
  };
  for (const Change& change : changes) {
    // Every case starts from a new copy of the defaults. If changes piled up, an earlier one would
    // keep the key different and hide a setting the key ignores.
    DockletSettings changed = base;
    change.apply(changed);
    EXPECT_NE(render::OverlayKeyOf(changed, 7), baseKey) << change.name;
  }
  EXPECT_NE(render::OverlayKeyOf(base, 8), baseKey) << "total";
}

TEST(OverlayKey, SettingsThatDontReachTheOverlayKeepTheKey) {
  DockletSettings settings = DefaultSettings();
  const render::OverlayKey key = render::OverlayKeyOf(settings, 3);
  // These three change on one object without a reset, since together they must still leave the key
  // equal.
  settings.animateOnce = true;
  settings.animationDelay = 10;
  CopyText(settings.imageNewMail, "C:\\other.png");
  EXPECT_EQ(render::OverlayKeyOf(settings, 3), key);
}

TEST(OverlayKey, UnterminatedFontNameIsCutNotOverread) {
  DockletSettings settings = DefaultSettings();
  // Fills the whole array, so there is no terminator left for a string copy to stop at.
  std::memset(settings.fontName, 'A', sizeof settings.fontName);
  const render::OverlayKey key = render::OverlayKeyOf(settings, 1);
  // The key must give up the last character for its own terminator: kPathSize bytes of 'A' become
  // kPathSize - 1.
  EXPECT_EQ(std::string(key.fontName), std::string(kPathSize - 1, 'A'));
}

}  // namespace
