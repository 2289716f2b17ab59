// A stand-in dock for one test, with the real docklet module loaded from the docklet folder.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instance.h"
#include "stand_in_dock.h"
#include "test_paths.h"

class DockFixture : public ::testing::Test {
 public:
  void SetUp() override {
    dock_ = std::make_unique<dockhost::StandInDock>();
    module_ = dock_->LoadModule(test_paths::DockletFolder() + "postwren.dll");
    ASSERT_NE(module_, nullptr) << "postwren.dll not loadable from " << test_paths::DockletFolder();
  }
  void TearDown() override { dock_.reset(); }

  dockhost::DockletSlot* AddDocklet(const char* settingsFile = nullptr, const char* section = nullptr) {
    return dock_->AddDocklet(*module_, settingsFile, section);
  }
  // The docklet's record: the tests link the same code the module is built from.
  static DockletInstance& InstanceOf(dockhost::DockletSlot* slot) {
    return *static_cast<DockletInstance*>(slot->Instance());
  }
  std::vector<std::string> Labels(dockhost::DockletSlot* slot) const {
    return dock_->Recorder().Labels(slot->Window());
  }
  // Pumps messages until the docklet's label history has `count` entries.
  bool WaitForLabels(dockhost::DockletSlot* slot, size_t count, DWORD timeout = 20000) {
    return dock_->PumpUntil([&] { return Labels(slot).size() >= count; }, timeout);
  }
  void Tick(dockhost::DockletSlot* slot, UINT_PTR timerId) { SendMessageA(slot->Window(), WM_TIMER, timerId, 0); }
  // What the dock does when the user removes the docklet and it was the module's last one: destroys the
  // instance and releases the module (both pointers end null).
  void RemoveDockletAndUnloadModule(dockhost::DockletSlot*& slot) {
    dock_->RemoveDocklet(slot);
    slot = nullptr;
    dock_->UnloadModule(module_);
    module_ = nullptr;
  }

 protected:
  std::unique_ptr<dockhost::StandInDock> dock_;
  const dockhost::DockletModule* module_ = nullptr;
};
