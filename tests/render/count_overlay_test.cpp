// The count overlay as the dock receives it: static icons composed over a white picture, so that the
// text fill, its black outline and its shadow can be told apart pixel by pixel. (Wine fills paths
// without antialiasing, so alignment mode draws only exact colours.)
#include <array>

#include "image_pixels.h"
#include "render_fixture.h"

namespace render_test {
namespace {

bool IsRed(uint32_t p) { return p == kOpaqueRed; }
bool IsBlack(uint32_t p) { return p == kOpaqueBlack; }

class CountOverlay : public RenderTest {
 protected:
  void SetUp() override {
    const std::string white = WriteFixture("white.png", SolidPicture(128, 128, kOpaqueWhite));
    CopyText(Settings().imageNewMail, white.c_str());
    CopyText(Settings().imageNoMail, white.c_str());
  }
  DockletSettings& Settings() { return Instance().settings; }
};

TEST_F(CountOverlay, DefaultsDrawARedDigitCentredWithABlackOutline) {
  SetCounts({3, 4});
  Settings().shadow = 0;
  const RecordedImage icon = StaticIcon();
  ASSERT_EQ(icon.width, 128);

  const PixelArea red = AreaOf(icon, IsRed);
  ASSERT_FALSE(red.Empty());
  EXPECT_NEAR(red.CentreX(), 63.5, 3.0);
  EXPECT_NEAR(red.CentreY(), 63.5, 3.0);
  // About the height of a digit at 32 pixels to the em.
  EXPECT_GE(red.Height(), 18);
  EXPECT_LE(red.Height(), 26);

  // Nothing but white, red and black: no smoothing is switched on.
  EXPECT_EQ(AreaOf(icon, [](uint32_t p) { return p != kOpaqueWhite && !IsRed(p) && !IsBlack(p); }).count, 0);
  // The outline closes the fill in: no red pixel touches the white background.
  for (int y = 1; y < 127; ++y)
    for (int x = 1; x < 127; ++x) {
      if (!IsRed(icon.At(x, y))) continue;
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        ASSERT_NE(icon.At(x + dx, y + dy), kOpaqueWhite) << "red at " << x << "," << y << " touches white";
    }
  EXPECT_GT(AreaOf(icon, IsBlack).count, 0);
}

TEST_F(CountOverlay, ShadowIsABlackCopyTwoPixelsRightAndDown) {
  SetCounts({7});
  Settings().shadow = 0;
  const RecordedImage plain = StaticIcon();
  Settings().shadow = 1;
  const RecordedImage shadowed = StaticIcon();
  Settings().shadow = 2;  // any non-zero value
  EXPECT_EQ(StaticIcon().argb, shadowed.argb);
  ASSERT_EQ(plain.width, 128);
  ASSERT_EQ(shadowed.width, 128);

  // What the shadow adds is black, and lies on the glyph moved by (2, 2).
  const PixelArea glyph = AreaNotOf(plain, kOpaqueWhite);
  PixelArea added;
  added.left = added.top = 128;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      if (plain.At(x, y) == shadowed.At(x, y)) continue;
      ASSERT_EQ(shadowed.At(x, y), kOpaqueBlack) << x << "," << y;
      ASSERT_GE(x - 2, 0);
      ASSERT_GE(y - 2, 0);
      EXPECT_NE(plain.At(x - 2, y - 2), kOpaqueWhite) << "shadow at " << x << "," << y << " has no glyph at -2,-2";
      ++added.count;
      added.right = std::max(added.right, x);
      added.bottom = std::max(added.bottom, y);
    }
  }
  ASSERT_GT(added.count, 0);
  EXPECT_GT(added.right, glyph.right);
  EXPECT_GT(added.bottom, glyph.bottom);
}

TEST_F(CountOverlay, AlignmentCodesPlaceTheCount) {
  enum Band { kNear, kMiddle, kFar };
  auto band = [](double centre) { return centre < 40 ? kNear : centre > 88 ? kFar : kMiddle; };
  struct Placement {
    Band vertical, horizontal;
    bool operator==(const Placement&) const = default;
  };
  struct Case {
    const char* name;
    int32_t vAlign, hAlign;
    Placement expected;
  };
  const Case cases[] = {
      {.name = "centred", .vAlign = 0, .hAlign = 0, .expected = {kMiddle, kMiddle}},
      {.name = "top right", .vAlign = 1, .hAlign = 2, .expected = {kNear, kFar}},
      {.name = "bottom left", .vAlign = 2, .hAlign = 1, .expected = {kFar, kNear}},
      {.name = "bottom right", .vAlign = 2, .hAlign = 2, .expected = {kFar, kFar}},
      {.name = "top centre", .vAlign = 1, .hAlign = 0, .expected = {kNear, kMiddle}},
      {.name = "centre right", .vAlign = 0, .hAlign = 2, .expected = {kMiddle, kFar}},
      {.name = "unknown codes: near edges", .vAlign = 5, .hAlign = -1, .expected = {kNear, kNear}},
      {.name = "unknown vertical code", .vAlign = -1, .hAlign = 0, .expected = {kNear, kMiddle}},
      {.name = "unknown horizontal code", .vAlign = 0, .hAlign = 3, .expected = {kMiddle, kNear}},
  };
  SetCounts({7});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings().vAlign = c.vAlign;
    Settings().hAlign = c.hAlign;
    const PixelArea red = AreaOf(StaticIcon(), IsRed);
    ASSERT_FALSE(red.Empty());
    const Placement placed = {band(red.CentreY()), band(red.CentreX())};
    EXPECT_TRUE(placed == c.expected) << "centre at " << red.CentreX() << "," << red.CentreY();
  }
}

TEST_F(CountOverlay, ColourTakesTheLowEightBitsAndAlphaZeroLeavesTheOutline) {
  SetCounts({8});
  Settings().red = 0x112;
  Settings().green = 0x34;
  Settings().blue = 0x156;
  Settings().alpha = 0x1FF;
  EXPECT_GT(AreaOfColour(StaticIcon(), 0xFF123456u).count, 20);

  Settings().red = 255;
  Settings().green = 0;
  Settings().blue = 0;
  Settings().alpha = 0;
  const RecordedImage outlineOnly = StaticIcon();
  Settings().shadow = 0;
  EXPECT_EQ(StaticIcon().argb, outlineOnly.argb) << "a transparent shadow shows nothing";
  EXPECT_GT(AreaOf(outlineOnly, IsBlack).count, 20);
  EXPECT_EQ(AreaOf(outlineOnly, [](uint32_t p) { return p != kOpaqueWhite && !IsBlack(p); }).count, 0);
}

// Coordinate mode draws antialiased text: its pixels are red blended with white (and, for the
// shadow, black blended in).
bool IsRedInk(uint32_t p) { return p != kOpaqueWhite && (p >> 16 & 0xFF) == 0xFF && (p >> 8 & 0xFF) == (p & 0xFF); }

TEST_F(CountOverlay, CoordinateModeDrawsPlainTextFromThePoint) {
  SetCounts({5, 7});
  Settings().useCoords = true;
  Settings().shadow = 0;
  Settings().xCoord = 20;
  Settings().yCoord = 30;
  const RecordedImage at20 = StaticIcon();
  const PixelArea text = AreaNotOf(at20, kOpaqueWhite);
  ASSERT_FALSE(text.Empty());
  EXPECT_EQ(AreaOf(at20, IsRedInk).count, text.count) << "no outline: every pixel is red ink";
  EXPECT_GE(text.left, 20);
  EXPECT_LE(text.left, 30);
  EXPECT_GE(text.top, 30);
  EXPECT_LE(text.top, 45);

  Settings().xCoord = 40;
  Settings().yCoord = 50;
  const PixelArea moved = AreaNotOf(StaticIcon(), kOpaqueWhite);
  EXPECT_EQ(moved.left, text.left + 20);
  EXPECT_EQ(moved.top, text.top + 20);
  EXPECT_EQ(moved.count, text.count);

  Settings().xCoord = 20;
  Settings().yCoord = 30;
  Settings().shadow = 1;
  const RecordedImage shadowed = StaticIcon();
  const PixelArea withShadow = AreaNotOf(shadowed, kOpaqueWhite);
  EXPECT_EQ(withShadow.left, text.left);
  EXPECT_EQ(withShadow.top, text.top);
  EXPECT_EQ(withShadow.right, text.right + 2);
  EXPECT_EQ(withShadow.bottom, text.bottom + 2);
  EXPECT_GT(AreaOf(shadowed, [](uint32_t p) { return p != kOpaqueWhite && !IsRedInk(p); }).count, 0);
}

// The width of the first run of strong red ink on the middle row of the text (the stem of a "1").
int FirstStemWidth(const RecordedImage& icon) {
  auto strong = [](uint32_t p) { return IsRedInk(p) && (p & 0xFF) < 0x80; };
  const PixelArea text = AreaOf(icon, strong);
  const int y = (text.top + text.bottom) / 2;
  int x = text.left;
  while (x <= text.right && !strong(icon.At(x, y))) ++x;
  int width = 0;
  while (x + width <= text.right && strong(icon.At(x + width, y))) ++width;
  return width;
}

// "11" as GDI+ draws it in a regular red font of `points` on a white 128 x 128 bitmap: the reference
// that coordinate mode's bold text must outweigh.
RecordedImage RegularTextReference(float points) {
  gdip::GpBitmap* bitmap = nullptr;
  gdip::GdipCreateBitmapFromScan0(128, 128, 0, PixelFormat32bppARGB, nullptr, &bitmap);
  gdip::GpGraphics* graphics = nullptr;
  gdip::GdipGetImageGraphicsContext(bitmap, &graphics);
  gdip::GdipGraphicsClear(graphics, kOpaqueWhite);
  gdip::GpFontFamily* family = nullptr;
  gdip::GdipCreateFontFamilyFromName(L"Arial", nullptr, &family);
  gdip::GpFont* font = nullptr;
  gdip::GdipCreateFont(family, points, gdip::FontStyleRegular, gdip::UnitPoint, &font);
  gdip::GpSolidFill* brush = nullptr;
  gdip::GdipCreateSolidFill(kOpaqueRed, &brush);
  const gdip::RectF origin(0, 30, 0, 0);
  gdip::GdipDrawString(graphics, L"11", -1, font, &origin, nullptr, brush);
  gdip::GdipDeleteBrush(brush);
  gdip::GdipDeleteFont(font);
  gdip::GdipDeleteFontFamily(family);
  gdip::GdipDeleteGraphics(graphics);
  RecordedImage pixels = dockhost::ReadPixels(bitmap);
  gdip::GdipDisposeImage(bitmap);
  return pixels;
}

TEST_F(CountOverlay, CoordinateModeIsBoldAndSizedInPoints) {
  SetCounts({11});
  Settings().shadow = 0;
  const PixelArea alignedText = AreaNotOf(StaticIcon(), kOpaqueWhite);
  Settings().useCoords = true;
  const RecordedImage placed = StaticIcon();
  const PixelArea placedText = AreaNotOf(placed, kOpaqueWhite);
  ASSERT_FALSE(alignedText.Empty());
  ASSERT_FALSE(placedText.Empty());

  // 32 points on a 96 dots-per-inch canvas are 42.7 pixels: 4/3 of the 32 pixels of alignment mode
  // (whose outline adds about a pixel).
  const double ratio = placedText.Height() / static_cast<double>(alignedText.Height() - 1);
  EXPECT_NEAR(ratio, 4.0 / 3.0, 0.12) << placedText.Height() << " / " << alignedText.Height();

  const int boldStem = FirstStemWidth(placed);
  const int regularStem = FirstStemWidth(RegularTextReference(32.0f));
  EXPECT_GE(boldStem, regularStem + 2) << "bold stem " << boldStem << ", regular " << regularStem;
}

TEST_F(CountOverlay, FontThatIsNotInstalledDrawsNoCount) {
  SetCounts({7});
  CopyText(Settings().fontName, "No Such Font Family");
  for (bool useCoords : {false, true}) {
    Settings().useCoords = useCoords;
    EXPECT_TRUE(IsUniform(StaticIcon(), kOpaqueWhite)) << "useCoords " << useCoords;
  }
}

}  // namespace
}  // namespace render_test
