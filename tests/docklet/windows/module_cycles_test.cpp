// The dock loads and unloads the docklet module as docklets are added and removed: every cycle leaves
// the dock's thread and process as they were (no handles of the module's runtime behind).
#include <gtest/gtest.h>

#include "process_census.h"
#include "stand_in_dock.h"
#include "test_paths.h"

namespace {

const std::string& ModulePath() {
  static const std::string kPath = test_paths::DockletFolder() + "postwren.dll";
  return kPath;
}

// One docklet's life as the dock runs it: load, create, show the first check, destroy, unload. The
// check worker pins the module, so the cycle waits until the module and its threads are really gone.
void AddAndRemoveDocklet(dockhost::StandInDock& dock) {
  const int threads = process_census::Threads();
  const dockhost::DockletModule* module = dock.LoadModule(ModulePath());
  ASSERT_NE(module, nullptr);
  dockhost::DockletSlot* slot = dock.AddDocklet(*module, nullptr, nullptr);
  ASSERT_TRUE(dock.PumpUntil([&] { return dock.Recorder().Labels(slot->Window()).size() >= 2; }, 20000));
  dock.RemoveDocklet(slot);
  dock.UnloadModule(module);
  ASSERT_TRUE(dock.PumpUntil([] { return GetModuleHandleA(ModulePath().c_str()) == nullptr; }, 10000));
  // The module is gone before its last thread has quite ended (FreeLibraryAndExitThread).
  ASSERT_TRUE(dock.PumpUntil([&] { return process_census::Threads() <= threads; }, 10000));
}

TEST(ModuleCycles, LoadingAndUnloadingLeavesNoHandles) {
  dockhost::StandInDock dock;
  // The first cycles load what stays for the process (the system's GDI+, font and sound state, and the mail library,
  // which pins itself).
  for (int cycle = 0; cycle < 2; ++cycle) AddAndRemoveDocklet(dock);
  const int handles = process_census::Handles();
  for (int cycle = 0; cycle < 4; ++cycle) AddAndRemoveDocklet(dock);
  EXPECT_EQ(process_census::Handles(), handles);
}

TEST(ModuleCycles, LoadingAloneLeavesNoHandles) {
  FreeLibrary(LoadLibraryA(ModulePath().c_str()));
  const int handles = process_census::Handles();
  for (int cycle = 0; cycle < 4; ++cycle) {
    HMODULE module = LoadLibraryA(ModulePath().c_str());
    ASSERT_NE(module, nullptr);
    FreeLibrary(module);
  }
  EXPECT_EQ(process_census::Handles(), handles);
}

}  // namespace
