// The pictures the docklet ships with, as the build renders them into the images folder beside the
// module: sizes and layout the composer relies on, transparent surroundings, a seamless loop, and a
// light middle where the count is drawn.
#include <algorithm>
#include <cstdlib>

#include "image_pixels.h"
#include "test_paths.h"
#include "render_fixture.h"

namespace render_test {
namespace {

// The docklet folder's images/, relative to this executable (given by the build).
std::string ImagesFolder() { return test_paths::ExecutableFolder() + RENDER_TEST_IMAGES_FROM_EXE + "\\"; }

RecordedImage Load(const std::string& name) {
  msvc_image::Owned image(msvc_image::LoadFile(dockhost::Widen(ImagesFolder() + name).c_str()));
  return image ? dockhost::ReadPixels(image.Native()) : RecordedImage();
}

RecordedImage Crop(const RecordedImage& strip, int left, int side) {
  RecordedImage frame = SolidPicture(side, side, 0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) frame.argb[static_cast<size_t>(y) * side + x] = strip.At(left + x, y);
  return frame;
}

// Share of pixels that visibly differ between two pictures of one size.
double ChangedShare(const RecordedImage& a, const RecordedImage& b) {
  int changed = 0;
  for (size_t i = 0; i < a.argb.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      if (std::abs(static_cast<int>(a.argb[i] >> shift & 0xFF) - static_cast<int>(b.argb[i] >> shift & 0xFF)) > 48) {
        ++changed;
        break;
      }
    }
  }
  return changed / static_cast<double>(a.argb.size());
}

// Mean brightness (0..255) of the opaque box where a centred count of two digits sits.
double MiddleBrightness(const RecordedImage& picture) {
  double sum = 0;
  int pixels = 0;
  for (int y = 50; y < 78; ++y) {
    for (int x = 44; x < 84; ++x) {
      const uint32_t p = picture.At(x, y);
      if ((p >> 24) < 0xF0) return 0;  // see-through: the dock's background would show under the count
      sum += 0.299 * (p >> 16 & 0xFF) + 0.587 * (p >> 8 & 0xFF) + 0.114 * (p & 0xFF);
      ++pixels;
    }
  }
  return sum / pixels;
}

// Well above the brightness of the count's red (76), so that the red digits stand out.
constexpr double kLightEnough = 170.0;

bool TransparentCorners(const RecordedImage& picture) {
  const int last = picture.width - 1;
  for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
    if (picture.At(x, y) >> 24 != 0) return false;
  return true;
}

class DefaultArtwork : public RenderTest {};

TEST_F(DefaultArtwork, StaticPicturesAreTransparentSquaresWithALightMiddle) {
  for (const char* name : {"web_postwren_1.png", "web_postwren_2.png"}) {
    SCOPED_TRACE(name);
    const RecordedImage picture = Load(name);
    ASSERT_EQ(picture.width, 128);
    ASSERT_EQ(picture.height, 128);
    EXPECT_TRUE(TransparentCorners(picture));
    EXPECT_GT(MiddleBrightness(picture), kLightEnough);
  }
  EXPECT_GT(ChangedShare(Load("web_postwren_1.png"), Load("web_postwren_2.png")), 0.1) << "the two states differ";
}

TEST_F(DefaultArtwork, StripIsARowOfSquareFramesThatLoops) {
  const RecordedImage strip = Load("mail_ani.png");
  ASSERT_EQ(strip.height, 128);
  ASSERT_EQ(strip.width % 128, 0);
  const int frames = strip.width / 128;
  ASSERT_GE(frames, 8);

  std::vector<RecordedImage> frame;
  for (int i = 0; i < frames; ++i) frame.push_back(Crop(strip, i * 128, 128));
  double largestStep = 0;
  for (int i = 0; i < frames; ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    EXPECT_TRUE(TransparentCorners(frame[i]));
    EXPECT_GT(MiddleBrightness(frame[i]), kLightEnough);
    if (i + 1 < frames) {
      const double step = ChangedShare(frame[i], frame[i + 1]);
      EXPECT_LT(step, 0.2) << "no jump between neighbouring frames";
      largestStep = std::max(largestStep, step);
    }
  }
  EXPECT_GT(largestStep, 0.01) << "the frames move";
  // From the last frame back to the first is a step like any other.
  EXPECT_LE(ChangedShare(frame[frames - 1], frame[0]), largestStep);
}

}  // namespace
}  // namespace render_test
