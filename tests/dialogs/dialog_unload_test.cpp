// The dock destroys the docklet and unloads its module while a chooser that a configuration dialog
// opened is up: the chooser and the dialog end, the code they return into stayed mapped, and nothing
// of the destroyed instance is touched afterwards (no image set, no setting written from the chooser).
#include "config_dialog_fixture.h"
#include "dock_thread_action.h"
#include "menu_driver.h"

namespace {

class DialogUnload : public ConfigDialogTest {
 protected:
  DockThreadAction destroyAndUnload_{[this] { RemoveDockletAndUnloadModule(slot_); }};
  dockhost::DockletSlot* slot_ = nullptr;
};

TEST_F(DialogUnload, WhileAChooserOfADialogIsUp) {
  struct Case {
    Entry entry;
    int button;
    const char* chooser;
  };
  const Case cases[] = {
      {Entry::kBehaviour, IDC_BEHAVIOUR_SET_IMAGE, "Choose an image"},
      {Entry::kImages, IDC_IMAGES_SET_NO_MAIL, "Choose an image"},
      {Entry::kImages, IDC_IMAGES_FONT, "Font"},
      {Entry::kImages, IDC_IMAGES_COLOR, "Color"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(InfoOf(c.entry).name) + ", " + c.chooser);
    if (!module_) module_ = dock_->LoadModule(test_paths::DockletFolder() + "postwren.dll");
    ASSERT_NE(module_, nullptr);
    slot_ = AddDocklet();
    WaitForCheckEnd(slot_);
    dockhost::DockletSlot* slot = slot_;
    const int imagesBefore = dock_->Recorder().ImageCount();
    DriverThread driver([&] {
      dialog_driver::MenuDriver menu;
      ASSERT_TRUE(menu.WaitOpen());
      ASSERT_TRUE(menu.Choose(InfoOf(c.entry).menuPath));
      Dialog dialog = dialog_driver::WaitForDialog(InfoOf(c.entry).caption);
      ASSERT_TRUE(dialog);
      dialog.Click(c.button);
      Dialog chooser = dialog_driver::WaitForDialog(c.chooser);
      ASSERT_TRUE(chooser);
      destroyAndUnload_.RunOnDockThread();
      EXPECT_TRUE(dialog_driver::WaitUntilGone(chooser.Window())) << "the chooser outlived its docklet";
      EXPECT_TRUE(dialog_driver::WaitUntilGone(dialog.Window())) << "the dialog outlived its docklet";
    });
    dock_->PumpFor(20);
    EXPECT_EQ(slot->RightClick(), TRUE);
    driver.Join();
    EXPECT_EQ(slot_, nullptr) << "the dock did not get to destroy the docklet";
    EXPECT_EQ(module_, nullptr);
    dock_->PumpFor(300);
    EXPECT_EQ(dock_->Recorder().ImageCount(), imagesBefore) << "nothing painted for the destroyed docklet";
  }
}

}  // namespace
