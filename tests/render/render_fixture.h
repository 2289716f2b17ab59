// What the rendering pixel tests share: a stand-in dock that records every image handed to it, a
// docklet instance drawing for a window of the test's own, fixture pictures written as PNG files into
// a temporary folder, and a few ways of looking at recorded pixels.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host_recorder.h"
#include "instance.h"
#include "stand_in_dock.h"

namespace render_test {

using dockhost::RecordedImage;

constexpr uint32_t kTransparent = 0x00000000u;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueRed = 0xFFFF0000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Pictures to write as fixtures.
RecordedImage SolidPicture(int width, int height, uint32_t argb);
// One colour per quadrant: top left, top right, bottom left, bottom right.
RecordedImage QuadrantPicture(int width, int height, const uint32_t (&colours)[4]);
// A strip of square frames of side `edge`, frame i filled with colours[i], then `extraColumns` more
// columns in `extraColour`.
RecordedImage StripPicture(int edge, const std::vector<uint32_t>& colours, int extraColumns = 0,
                           uint32_t extraColour = 0);

// The pixels matching a predicate: how many, and the box around them (inclusive; empty when none).
struct PixelArea {
  int count = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
  bool Empty() const { return count == 0; }
  double CentreX() const { return (left + right) / 2.0; }
  double CentreY() const { return (top + bottom) / 2.0; }
  int Width() const { return count ? right - left + 1 : 0; }
  int Height() const { return count ? bottom - top + 1 : 0; }
};
PixelArea AreaOf(const RecordedImage& image, const std::function<bool(uint32_t)>& matches);
PixelArea AreaOfColour(const RecordedImage& image, uint32_t argb);
// Pixels that differ from the given background colour.
PixelArea AreaNotOf(const RecordedImage& image, uint32_t background);
// True when every pixel of the image has this colour.
bool IsUniform(const RecordedImage& image, uint32_t argb);

// The two compositions for a record's window, settings and total, with a choice of overlay objects
// (the record's own wrappers always keep them).
inline void ComposeStatic(DockletInstance& instance, render::OverlayObjects overlay) {
  render::ComposeStaticIcon(instance.hwndDocklet, instance.settings, TotalMessageCount(instance.accounts),
                            instance.icon, overlay);
}
inline void ComposeFrame(DockletInstance& instance, render::OverlayObjects overlay) {
  render::ComposeAnimationFrame(instance.hwndDocklet, instance.settings, TotalMessageCount(instance.accounts),
                                instance.icon, overlay);
}

class RenderTest : public testing::Test {
 protected:
  RenderTest();
  ~RenderTest() override;

  dockhost::HostRecorder& Recorder() { return dock_.Recorder(); }
  DockletInstance& Instance() { return *instance_; }
  HWND Window() const { return window_; }

  // Writes a fixture picture into the test's temporary folder and returns its full path.
  std::string WriteFixture(const std::string& name, const RecordedImage& picture);
  // A path in the temporary folder that names no file.
  std::string MissingFile(const std::string& name) const;

  // One account per count.
  void SetCounts(std::initializer_list<int32_t> counts);
  // Loads the strip into the instance, as creation does.
  void LoadStrip(const std::string& path);

  // The images handed to the dock for the test's window so far, oldest first.
  std::vector<RecordedImage> HandedImages();
  // Composes and returns what the dock received; fails the test when the composition handed nothing.
  RecordedImage StaticIcon();
  RecordedImage AnimationFrame();

 private:
  dockhost::StandInDock dock_;
  std::string folder_;
  std::vector<std::string> files_;
  HWND window_ = nullptr;
  std::unique_ptr<DockletInstance> instance_;
};

}  // namespace render_test
