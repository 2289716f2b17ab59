// The image objects that cross the boundary have the dock's layout and are deleted through their own
// destructor slot, in both directions.
#include <gtest/gtest.h>

#include <map>

#include "dock_fixture.h"
#include "image_pixels.h"
#include "settings.h"

namespace {

struct ObjectLayout {
  const void* const* vtable;
  gdip::GpImage* native;
  int32_t lastStatus;
  int32_t loadStatus;
};

using Destructor = void*(__thiscall*)(void*, unsigned);

// The docklet's canvases read, cloned and deleted by the dock's own implementation of the layout.
TEST(MsvcImage, CanvasHasTheDocksLayoutAndItsDestructorHonoursTheFlag) {
  dockhost::StandInDock dock;  // starts GDI+
  auto* canvas = static_cast<ObjectLayout*>(msvc_image::NewBitmap(128, 128));
  ASSERT_NE(canvas, nullptr);
  ASSERT_EQ(dockhost::NativeImageOf(canvas), canvas->native);
  UINT width = 0;
  ASSERT_EQ(gdip::GdipGetImageWidth(dockhost::NativeImageOf(canvas), &width), gdip::Ok);
  EXPECT_EQ(width, 128u);
  EXPECT_EQ(canvas->lastStatus, 0);
  EXPECT_EQ(canvas->loadStatus, 0);
  // Flags 0: the native bitmap goes, the memory stays.
  reinterpret_cast<Destructor>(const_cast<void*>(canvas->vtable[0]))(canvas, 0);
  EXPECT_EQ(canvas->native, nullptr);
  gdip::GdipFree(canvas);
  // Flags 1, as the dock deletes: no crash, no second free.
  dockhost::DeleteImage(msvc_image::NewBitmap(16, 16));
}

TEST(MsvcImage, TheDockClonesACanvasThroughTheSecondSlot) {
  dockhost::StandInDock dock;
  msvc_image::ImageObject canvas = msvc_image::NewBitmap(24, 16);
  ASSERT_NE(canvas, nullptr);
  gdip::GdipBitmapSetPixel(static_cast<gdip::GpBitmap*>(msvc_image::NativeImage(canvas)), 5, 7, 0xFF12A4C8);
  const dockhost::RecordedImage original = dockhost::ReadPixels(msvc_image::NativeImage(canvas));

  dockhost::DockImage clone = dockhost::CloneImage(canvas);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, canvas);
  EXPECT_NE(dockhost::NativeImageOf(clone), msvc_image::NativeImage(canvas)) << "a copy, not a second owner";
  EXPECT_EQ(dockhost::VirtualFunction(clone, 0), dockhost::VirtualFunction(canvas, 0)) << "an object of the same class";
  EXPECT_EQ(dockhost::VirtualFunction(clone, 1), dockhost::VirtualFunction(canvas, 1));
  EXPECT_EQ(static_cast<ObjectLayout*>(clone)->lastStatus, 0);
  EXPECT_EQ(static_cast<ObjectLayout*>(canvas)->lastStatus, 0) << "Clone sets the source's last status";
  // The copy outlives its source and has its pixels.
  dockhost::DeleteImage(canvas);
  const dockhost::RecordedImage copied = dockhost::ReadPixels(dockhost::NativeImageOf(clone));
  EXPECT_EQ(copied.width, 24);
  EXPECT_EQ(copied.height, 16);
  EXPECT_EQ(copied.argb, original.argb);
  dockhost::DeleteImage(clone);

  // An object whose image is gone clones to an object that says so, never to a crash.
  auto* emptied = static_cast<ObjectLayout*>(msvc_image::NewBitmap(4, 4));
  reinterpret_cast<Destructor>(const_cast<void*>(emptied->vtable[0]))(emptied, 0);
  dockhost::DockImage nothing = dockhost::CloneImage(emptied);
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(dockhost::NativeImageOf(nothing), nullptr);
  EXPECT_NE(static_cast<ObjectLayout*>(nothing)->lastStatus, 0);
  dockhost::DeleteImage(nothing);
  gdip::GdipFree(emptied);
}

// The dock's own objects in the docklet's hands: read at the same offset and deleted through the
// dock's destructor, which lives in the dock's executable.
TEST(MsvcImage, TheDocksImagesAreReadAndDeletedByTheDockletThroughTheirOwnSlots) {
  dockhost::StandInDock dock;
  gdip::GpBitmap* native = nullptr;
  ASSERT_EQ(gdip::GdipCreateBitmapFromScan0(8, 8, 0, PixelFormat32bppARGB, nullptr, &native), gdip::Ok);
  dockhost::DockImage image = dockhost::WrapNativeImage(native);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(msvc_image::NativeImage(image), native);
  HMODULE owner = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCSTR>(dockhost::VirtualFunction(image, 0)), &owner);
  EXPECT_EQ(owner, GetModuleHandleA(nullptr));
  msvc_image::Owned canvas(msvc_image::NewBitmap(1, 1));
  EXPECT_NE(dockhost::VirtualFunction(image, 0), dockhost::VirtualFunction(canvas.Get(), 0))
      << "the dock's destructor is not the docklet's";
  msvc_image::Delete(image);
}

// Image objects the test hands to the docklet, which must delete each one exactly once with flags 1.
// Each probe carries its serial number behind the dock's layout: the heap may give a later probe the
// address of one already deleted.
struct Probe {
  ObjectLayout layout;
  int serial;
};
std::map<int, std::vector<unsigned>> gDeletions;

void* __thiscall ProbeDestructor(void* self, unsigned flags) {
  auto* probe = static_cast<Probe*>(self);
  gDeletions[probe->serial].push_back(flags);
  gdip::GdipDisposeImage(probe->layout.native);
  if (flags & 1) gdip::GdipFree(self);
  return self;
}
const void* const kProbeVtable[] = {reinterpret_cast<const void*>(&ProbeDestructor)};

void* MakeProbe(const std::string& path) {
  gdip::GpImage* native = nullptr;
  std::wstring wide(path.begin(), path.end());
  if (gdip::GdipLoadImageFromFile(wide.c_str(), &native) != gdip::Ok) return nullptr;
  auto* probe = static_cast<Probe*>(gdip::GdipAlloc(sizeof(Probe)));
  *probe = {{kProbeVtable, native, 0, 0}, static_cast<int>(gDeletions.size())};
  gDeletions[probe->serial];
  return probe;
}

class Boundary : public DockFixture {};

TEST_F(Boundary, ImagesFromTheDockAreDeletedThroughTheirSlotAndCanvasesThroughTheDockletsOwn) {
  gDeletions.clear();
  dock_->imageLoader = [](const std::string& path) { return MakeProbe(path); };
  const std::string folder = test_paths::NewTempFolder("boundary");
  const std::string settings = folder + "settings.ini";
  // Animation off, so the static pictures are loaded (and must be deleted) by every composition.
  WritePrivateProfileStringA("Docklet", "Animation", "0", settings.c_str());
  auto* slot = AddDocklet(settings.c_str(), "Docklet");
  ASSERT_TRUE(WaitForLabels(slot, 2));

  const auto loads = dock_->Recorder().EventsOf(dockhost::HostCall::kLoadImage);
  ASSERT_GE(loads.size(), 3u) << "strip at creation, static picture at creation and after the check";
  ASSERT_GE(gDeletions.size(), 3u) << "the default images must be in the docklet folder";
  size_t stillHeld = 0;
  for (const auto& [object, flags] : gDeletions) {
    if (flags.empty())
      ++stillHeld;
    else
      EXPECT_EQ(flags, (std::vector<unsigned>{1u}));
  }
  EXPECT_EQ(stillHeld, 1u) << "only the animation strip stays loaded while the docklet lives";
  dock_->RemoveDocklet(slot);
  for (const auto& [object, flags] : gDeletions) EXPECT_EQ(flags, (std::vector<unsigned>{1u}));

  // Every canvas handed over carries the docklet module's own destructor.
  const auto images = dock_->Recorder().EventsOf(dockhost::HostCall::kSetImage);
  ASSERT_GE(images.size(), 2u);
  for (const auto& event : images) {
    HMODULE owner = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCSTR>(event.imageDestructor), &owner);
    EXPECT_EQ(owner, module_->module);
    owner = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCSTR>(event.imageClone), &owner);
    EXPECT_EQ(owner, module_->module) << "and its own Clone";
    EXPECT_EQ(event.value, 1) << "the dock owns every canvas";
  }
}

// A canvas the dock may not keep: the dock shows its own clone, and the caller's object stays the
// caller's.
TEST_F(Boundary, AnImageTheDockMayNotKeepIsClonedThroughItsOwnSlot) {
  auto* slot = AddDocklet();
  ASSERT_TRUE(WaitForLabels(slot, 2));
  msvc_image::ImageObject canvas = msvc_image::NewBitmap(128, 128);
  gdip::GpGraphics* graphics = nullptr;
  ASSERT_EQ(gdip::GdipGetImageGraphicsContext(msvc_image::NativeImage(canvas), &graphics), gdip::Ok);
  gdip::GdipGraphicsClear(graphics, 0xFF00C000);
  gdip::GdipDeleteGraphics(graphics);
  auto setImage = reinterpret_cast<host_api::SetImageFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), host_api::kSetImage)));
  setImage(slot->Window(), canvas, FALSE);
  msvc_image::Delete(canvas);  // the caller's to delete; the dock keeps its clone
  const dockhost::RecordedImage view = slot->View(0xFF000000);
  ASSERT_GT(view.width, 64);
  EXPECT_EQ(view.At(view.width / 2, 64), 0xFF00C000u);
  dock_->RemoveDocklet(slot);
}

}  // namespace
