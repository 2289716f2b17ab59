// The host functions as a docklet finds them: by name in the main module.
#include <gtest/gtest.h>

#include "dock_fixture.h"
#include "host_api.h"

namespace {

// A null module name means the process's own executable, so the lookup goes through its export
// table just as a docklet's would. The step through void* avoids the warning some compilers give
// for a direct cast between unrelated function types.
template <typename Fn>
Fn HostFunction(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}

class HostFunctions : public DockFixture {};

TEST_F(HostFunctions, AllSevenAreExportedUnderTheirPlainNames) {
  for (const char* name :
       {host_api::kSetLabel, host_api::kSetImage, host_api::kLoadGdiPlusImage, host_api::kBrowseForImage,
        host_api::kLockMouseEffect, host_api::kDoAttentionAnimation, host_api::kGetRelativeFolder})
    EXPECT_NE(GetProcAddress(GetModuleHandleA(nullptr), name), nullptr) << name;
}

TEST_F(HostFunctions, TheRelativeFolderLoadsImagesOnceAFileNameIsAppended) {
  auto* slot = AddDocklet();
  char folder[host_api::kPathBufferSize] = {};
  HostFunction<host_api::GetRelativeFolderFn>(host_api::kGetRelativeFolder)(slot->Window(), folder);
  auto load = HostFunction<host_api::LoadGdiPlusImageFn>(host_api::kLoadGdiPlusImage);
  std::string path = std::string(folder) + "\\images\\web_postwren_1.png";
  // The loader takes a writable char pointer, hence the address of the string's first character
  // rather than c_str().
  dockhost::OwnedImage image(load(&path[0]));
  ASSERT_TRUE(image) << path;
  UINT width = 0;
  gdip::GdipGetImageWidth(dockhost::NativeImageOf(image.get()), &width);
  EXPECT_EQ(width, 128u);

  // Relative to the dock's own folder (this test's), as settings may store them.
  char relativeToDock[] = "..\\..\\docklet-folder\\images\\web_postwren_2.png";
  dockhost::OwnedImage relativeImage(load(relativeToDock));
  EXPECT_TRUE(relativeImage) << dock_->OwnFolder();

  // Nothing for a missing file.
  const std::string relative = "missing-folder\\nothing.png";
  char missing[] = "Z:\\no\\such\\picture.png";
  EXPECT_EQ(load(missing), nullptr);
  EXPECT_EQ(load(const_cast<char*>(relative.c_str())), nullptr);
  char empty[] = "";
  EXPECT_EQ(load(empty), nullptr);
}

TEST_F(HostFunctions, BrowseForImageReturnsTheChosenFile) {
  auto* slot = AddDocklet();
  const std::string chosen = test_paths::DockletFolder() + "images\\web_postwren_2.png";
  struct Driver {
    std::string file;
    static DWORD WINAPI Run(void* parameter) {
      auto* self = static_cast<Driver*>(parameter);
      // 500 tries 20 ms apart give the dialog about 10 seconds to appear, the same limit the test
      // later waits for the thread.
      for (int i = 0; i < 500; ++i) {
        if (HWND dialog = FindWindowA("#32770", "Choose an image")) {
          Sleep(200);
          SetDlgItemTextA(dialog, 0x47c, self->file.c_str());
          // Posting returns at once, so this thread can end while the dialog is still closing.
          PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          return 0;
        }
        Sleep(20);
      }
      return 1;
    }
  } driver{chosen};
  // The browse call blocks until its dialog is answered, so the thread that answers it must be
  // started first.
  HANDLE thread = CreateThread(nullptr, 0, &Driver::Run, &driver, 0, nullptr);
  // The buffer starts with another path, so the final comparison proves that the call replaced it.
  char path[host_api::kPathBufferSize] = "C:\\old.png";
  BOOL picked = HostFunction<host_api::BrowseForImageFn>(host_api::kBrowseForImage)(slot->Window(), path, FALSE);
  // The thread reads driver, which lives on this stack, so the wait has to come before the test
  // returns.
  WaitForSingleObject(thread, 10000);
  CloseHandle(thread);
  EXPECT_EQ(picked, 1);
  EXPECT_STREQ(path, chosen.c_str());
}

}  // namespace
