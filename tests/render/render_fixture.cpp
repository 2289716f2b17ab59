/*
 * Builds test pictures in memory, writes them as PNG files into a folder of the test's own, runs
 * the compositions on them and hands back what the dock recorded. The constructor prepares folder,
 * window and instance in that order, and the destructor takes the instance down before the window
 * and the files before their folder. Each composition helper compares the number of recorded
 * images before and after its call, so an older canvas is never mistaken for a new one. The area
 * functions then reduce a recorded image to a pixel count and a bounding box.
 */
#include "render_fixture.h"

#include <cstdlib>

#include "icon_composer.h"
#include "image_pixels.h"

namespace render_test {
namespace {

// Set RENDER_TEST_DUMP to a folder to keep every image handed to the dock as PNG files there.
std::string DumpFolder() {
  // An unset and an empty variable both give an empty result, which the constructor takes as no
  // dump. Otherwise each test gets a subfolder named after its suite and test.
  const char* folder = std::getenv("RENDER_TEST_DUMP");
  if (!folder || !*folder) return {};
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  return std::string(folder) + "\\" + test->test_suite_name() + "." + test->name();
}

std::string NewTemporaryFolder() {
  // The counter separates the tests of one process, and the process id in the name separates test
  // programs running at the same time.
  static LONG sequence = 0;
  char base[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, base);
  const std::string folder = std::string(base) + "render-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(InterlockedIncrement(&sequence));
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\";
}

}  // namespace

RecordedImage SolidPicture(int width, int height, uint32_t argb) {
  RecordedImage picture;
  picture.width = width;
  picture.height = height;
  // Pixels lie row by row, so (x, y) is at y * width + x. The cast makes the product a size_t
  // before it can overflow an int.
  picture.argb.assign(static_cast<size_t>(width) * height, argb);
  return picture;
}

RecordedImage QuadrantPicture(int width, int height, const uint32_t (&colours)[4]) {
  RecordedImage picture = SolidPicture(width, height, 0);
  // The row adds 0 or 2 and the column 0 or 1: in a 64 x 32 picture, (40, 20) gives 2 + 1 = 3,
  // bottom right. With an odd size the middle row or column belongs to the lower or right half.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.argb[static_cast<size_t>(y) * width + x] = colours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
  return picture;
}

RecordedImage StripPicture(int edge, const std::vector<uint32_t>& colours, int extraColumns, uint32_t extraColour) {
  const int width = edge * static_cast<int>(colours.size()) + extraColumns;
  // The whole strip starts in the extra colour and the loop paints only the frames, so what
  // remains is the extra columns. Five colours with edge 64 and 10 extra columns make 330 pixels,
  // of which 320..329 stay; x = 130 takes colour 130 / 64 = 2.
  RecordedImage picture = SolidPicture(width, edge, extraColour);
  for (int y = 0; y < edge; ++y)
    for (int x = 0; x < edge * static_cast<int>(colours.size()); ++x)
      picture.argb[static_cast<size_t>(y) * width + x] = colours[x / edge];
  return picture;
}

PixelArea AreaOf(const RecordedImage& image, const std::function<bool(uint32_t)>& matches) {
  PixelArea area;
  // Left and top start past the image and right and bottom at -1, so the first match sets all four
  // sides.
  area.left = image.width;
  area.top = image.height;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!matches(image.At(x, y))) continue;
      ++area.count;
      area.left = std::min(area.left, x);
      area.top = std::min(area.top, y);
      area.right = std::max(area.right, x);
      area.bottom = std::max(area.bottom, y);
    }
  }
  // Without a match, left and top would still hold the image size; the reset gives the empty box
  // the header promises.
  if (!area.count) area = PixelArea();
  return area;
}

PixelArea AreaOfColour(const RecordedImage& image, uint32_t argb) {
  return AreaOf(image, [argb](uint32_t pixel) { return pixel == argb; });
}

PixelArea AreaNotOf(const RecordedImage& image, uint32_t background) {
  return AreaOf(image, [background](uint32_t pixel) { return pixel != background; });
}

bool IsUniform(const RecordedImage& image, uint32_t argb) {
  // A failed composition comes back as an empty image, which must not count as uniform.
  if (image.argb.empty()) return false;
  for (uint32_t pixel : image.argb)
    if (pixel != argb) return false;
  return true;
}

RenderTest::RenderTest() : folder_(NewTemporaryFolder()) {
  const std::string dump = DumpFolder();
  if (!dump.empty()) Recorder().WriteTo(dump);
  // A message-only window: it can own the animation timer and never shows.
  window_ = CreateWindowExA(0, "STATIC", "render test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  instance_ = std::make_unique<DockletInstance>();
  instance_->hwndDocklet = window_;
}

RenderTest::~RenderTest() {
  instance_.reset();  // its GDI+ objects go while GDI+ still runs
  DestroyWindow(window_);
  // RemoveDirectoryA removes only an empty folder, so the fixture files have to go first.
  for (const std::string& file : files_) DeleteFileA(file.c_str());
  RemoveDirectoryA(folder_.c_str());
}

std::string RenderTest::WriteFixture(const std::string& name, const RecordedImage& picture) {
  const std::string path = folder_ + name;
  EXPECT_TRUE(dockhost::WritePng(picture, dockhost::Widen(path))) << path;
  // The path is listed even when writing failed, because EXPECT_TRUE doesn't leave the function.
  files_.push_back(path);
  return path;
}

// The prefix keeps the path apart from a fixture written under the same name.
std::string RenderTest::MissingFile(const std::string& name) const { return folder_ + "missing-" + name; }

void RenderTest::SetCounts(std::initializer_list<int32_t> counts) {
  // Counts replace the earlier accounts instead of adding to them; an empty list leaves no account
  // at all.
  instance_->accounts.clear();
  for (int32_t count : counts) instance_->AddAccount().messageCount = count;
}

void RenderTest::LoadStrip(const std::string& path) {
  instance_->icon.animationImage.Reset(msvc_image::LoadFile(dockhost::Widen(path).c_str()));
  instance_->icon.animationFrame = 0;
  EXPECT_TRUE(instance_->icon.animationImage) << path;
}

std::vector<RecordedImage> RenderTest::HandedImages() {
  std::vector<RecordedImage> images;
  for (const dockhost::HostEvent& event : Recorder().EventsOf(dockhost::HostCall::kSetImage, window_)) {
    EXPECT_EQ(event.value, 1) << "the dock owns every canvas";
    images.push_back(Recorder().Image(event.imageIndex));
  }
  return images;
}

RecordedImage RenderTest::StaticIcon() {
  const size_t before = HandedImages().size();
  ComposeStaticIcon(*instance_);
  std::vector<RecordedImage> images = HandedImages();
  EXPECT_EQ(images.size(), before + 1) << "one canvas per composition";
  return images.size() > before ? images.back() : RecordedImage();
}

// Use this only where a frame is due. A tick that ends an animate-once pass hands over nothing and
// would fail here, so tests of that tick call ComposeAnimationFrame directly.
RecordedImage RenderTest::AnimationFrame() {
  const size_t before = HandedImages().size();
  ComposeAnimationFrame(*instance_);
  std::vector<RecordedImage> images = HandedImages();
  EXPECT_EQ(images.size(), before + 1) << "one canvas per composition";
  return images.size() > before ? images.back() : RecordedImage();
}

}  // namespace render_test
