// The image objects that cross the boundary have the dock's layout and are deleted through their own
// destructor slot, in both directions.
#include <gtest/gtest.h>

#include <map>

#include "dock_fixture.h"
#include "settings.h"

namespace {

struct ObjectLayout {
  const void* const* vtable;
  gdip::GpImage* native;
  int32_t lastStatus;
  int32_t loadStatus;
};

using Destructor = void*(__thiscall*)(void*, unsigned);

TEST(MsvcImage, CanvasHasTheDocksLayoutAndItsDestructorHonoursTheFlag) {
  dockhost::StandInDock dock;  // starts GDI+
  auto* canvas = static_cast<ObjectLayout*>(msvc_image::NewBitmap(128, 128));
  ASSERT_NE(canvas, nullptr);
  UINT width = 0;
  ASSERT_EQ(gdip::GdipGetImageWidth(canvas->native, &width), gdip::Ok);
  EXPECT_EQ(width, 128u);
  EXPECT_EQ(canvas->lastStatus, 0);
  EXPECT_EQ(canvas->loadStatus, 0);
  // Flags 0: the native bitmap goes, the memory stays.
  reinterpret_cast<Destructor>(const_cast<void*>(canvas->vtable[0]))(canvas, 0);
  EXPECT_EQ(canvas->native, nullptr);
  gdip::GdipFree(canvas);
  // Flags 1, as the dock deletes: no crash, no second free.
  msvc_image::Delete(msvc_image::NewBitmap(16, 16));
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
    EXPECT_EQ(event.value, 1) << "the dock owns every canvas";
  }
}

}  // namespace
