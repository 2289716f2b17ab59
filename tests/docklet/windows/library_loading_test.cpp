// Loading the sibling libraries leaves the dock's process as it was: the quiet error mode that keeps
// the system's "missing DLL" boxes away is the loader thread's own, never the process's, so nothing
// else in the dock runs with it meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dock_fixture.h"

namespace {

TEST(LibraryLoading, TheProcessErrorModeNeverChangesWhileLibrariesLoad) {
  // A docklet folder whose sibling libraries are slow to load: postwren.dll beside two copies of it.
  const std::string folder = test_paths::NewTempFolder("slow-libraries");
  ASSERT_TRUE(
      CopyFileA((test_paths::DockletFolder() + "postwren.dll").c_str(), (folder + "postwren.dll").c_str(), FALSE));
  const std::string slow = test_paths::FromLinux(SLOW_LIBRARY_PATH);
  for (const char* name : {"postwren.func", "chimebox.func"})
    ASSERT_TRUE(CopyFileA(slow.c_str(), (folder + name).c_str(), FALSE)) << name;

  dockhost::StandInDock dock;
  const dockhost::DockletModule* module = dock.LoadModule(folder + "postwren.dll");
  ASSERT_NE(module, nullptr);
  SetErrorMode(0);
  std::atomic<bool> creating{true};
  std::atomic<UINT> seen{0};
  std::thread watcher([&] {
    while (creating) {
      seen |= GetErrorMode();
      Sleep(1);
    }
  });
  dockhost::DockletSlot* slot = dock.AddDocklet(*module, nullptr, nullptr);
  creating = false;
  watcher.join();
  ASSERT_NE(slot->Instance(), nullptr);
  EXPECT_EQ(static_cast<DockletInstance*>(slot->Instance())->mailLibrary.checkMail, nullptr)
      << "the stand-in library exports nothing";
  EXPECT_EQ(dock.Recorder().Labels(slot->Window()).back(), "Couldn't load 'postwren.func' properly!");
  EXPECT_EQ(seen.load(), 0u) << "the process's error mode changed while the libraries loaded";
  EXPECT_EQ(GetErrorMode(), 0u);
}

}  // namespace
